#pragma once
// Copy and Cut of the sheet's selected range to the clipboard.

#include "exchange/core/ClipboardText.h"

#include <QObject>

struct Context;
class Form1;
class UserInteraction;

class CopyCut : public QObject {
    Q_OBJECT
public:
    explicit CopyCut(Context &context);

    void mnuCopy_Click();
    void mnuCut_Click();

private:
    void takeRange(exchange::RangeTake take);

    Form1 &m_form;
    UserInteraction &m_ui;
};
