#pragma once
// The hidden New and Open: a fresh sheet, after saving the old one column by
// column if wanted, and loading such a file back.

#include <QObject>

struct Context;
class BulkCommand;
class Form1;
class OptionStore;
class UserInteraction;

class NewOpen : public QObject {
    Q_OBJECT
public:
    explicit NewOpen(Context &context);

    void mnuNwe_Click();
    void mnuOpen_Click();

private:
    void saveThenEmpty();
    void emptySheet(BulkCommand &bulk);

    Form1 &m_form;
    UserInteraction &m_ui;
    OptionStore &m_options;
};
