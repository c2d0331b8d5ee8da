#pragma once

#include <QDialog>

class QPushButton;
class QRadioButton;

// decimal point: period or comma. Its close box hides it.
class Form3 : public QDialog {
    Q_OBJECT
public:
    explicit Form3(QWidget *parent);
    QRadioButton *Option1; // "period"
    QRadioButton *Option2; // "comma"
    QPushButton *Command1;

    bool periodChosen() const; // Option1
    bool commaChosen() const;  // Option2

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
