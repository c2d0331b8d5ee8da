#pragma once

#include "forms/FixedDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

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
    QCheckBox *chkSaveFullSheet; // off: a full sheet warns and readings run on in its guard cell

    // The count as typed (Text1), which the line-feed rule reads.
    QString blockCountText() const;
    // Option1: blocks run down a column; otherwise along a row.
    bool longitudinalChosen() const;
};
