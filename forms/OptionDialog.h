#pragma once
// The option dialogs and the About box: fixed layouts in twips. Their handlers
// live with the features they serve.

#include "platform/core/PortName.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// A dialog that only the program hides: Escape does not close it.
class FixedDialog : public QDialog {
    Q_OBJECT
public:
    FixedDialog(QWidget *parent, Qt::WindowFlags flags, const QString &caption, int clientWidthTwips,
                int clientHeightTwips, bool sizable);
    void reject() override;
};

// Communication: the port settings text and the port.
class Form2 : public FixedDialog {
    Q_OBJECT
public:
    explicit Form2(QWidget *parent);
    QLabel *Label1;
    QComboBox *cmbBorate;
    QLabel *Label2;
    QComboBox *cmbCom;
    QPushButton *btnSet;
    QCheckBox *chkReconnect; // "Reopen the port when the device returns"

    // Replaces the Com Port list; the text in the box stays as it is.
    void setPortChoices(const QList<PortChoice> &choices);
    // The role of a list entry's details, drawn under it.
    static constexpr int DetailsRole = Qt::UserRole + 1;
    // True on a number with no serial port behind it: drawn grey, "no device" beside it.
    static constexpr int NoDeviceRole = Qt::UserRole + 2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// decimal point: period or comma. Its close box hides it.
class Form3 : public QDialog {
    Q_OBJECT
public:
    explicit Form3(QWidget *parent);
    QRadioButton *Option1; // "period"
    QRadioButton *Option2; // "comma"
    QPushButton *Command1;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// Line Feed: the count of cells in a block and the direction.
class Form4 : public FixedDialog {
    Q_OBJECT
public:
    explicit Form4(QWidget *parent);
    QLabel *Label2;
    QLineEdit *Text1; // the count box
    QLabel *Label1;
    QRadioButton *Option1; // "longitudinal direction"
    QRadioButton *Option2; // "Lateral direction"
    QPushButton *Command1;
};

// About box, shown without blocking; only its OK hides it.
class Form5 : public FixedDialog {
    Q_OBJECT
public:
    explicit Form5(QWidget *parent);
    QLabel *Label1;
    QPushButton *Command1;
};
