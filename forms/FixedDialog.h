#pragma once

#include <QDialog>

// A dialog that only the program hides: Escape does not close it.
class FixedDialog : public QDialog {
    Q_OBJECT
public:
    FixedDialog(QWidget *parent, Qt::WindowFlags flags, const QString &caption, int clientWidthTwips,
                int clientHeightTwips, bool sizable);
    void reject() override;
};
