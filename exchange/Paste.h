#pragma once
// Paste of the clipboard's plain text over the sheet from the cursor cell.

#include <QObject>

struct Context;
class Form1;
class UserInteraction;

class Paste : public QObject {
    Q_OBJECT
public:
    explicit Paste(Context &context);

    void mnuPaste_Click();

private:
    Form1 &m_form;
    UserInteraction &m_ui;
};
