#pragma once

#include "forms/FixedDialog.h"

class QLabel;
class QPushButton;

// About box, shown without blocking; only its OK hides it.
class Form5 : public FixedDialog {
    Q_OBJECT
public:
    explicit Form5(QWidget *parent);
    QLabel *Label1;
    QPushButton *Command1;
};
