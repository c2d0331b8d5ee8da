#pragma once
// Save of the sheet's data area as a row-major text file.

#include <QObject>

struct Context;
class Form1;
class OptionStore;
class UserInteraction;

class SaveText : public QObject {
    Q_OBJECT
public:
    explicit SaveText(Context &context);

    void mnuSave_Click();

private:
    Form1 &m_form;
    UserInteraction &m_ui;
    OptionStore &m_options;
};
