#pragma once
// The program's windows. The main window exists from the start; each dialog is
// created at its first use, hidden, and then lives for the rest of the run.
// The *_Created signals let the features connect their handlers to a new dialog
// before anything else touches it (a dialog's Load runs there).

#include <QObject>
#include <memory>

class Form1;
class Form2;
class Form3;
class Form4;
class Form5;

class Forms : public QObject {
    Q_OBJECT
public:
    Forms();
    ~Forms() override;

    Form1 &form1() { return *m_form1; }
    Form2 &form2();
    Form3 &form3();
    Form4 &form4();
    Form5 &form5();

    bool form5Created() const { return m_form5 != nullptr; }

signals:
    void Form2_Created(Form2 &form);
    void Form3_Created(Form3 &form);
    void Form4_Created(Form4 &form);
    void Form5_Created(Form5 &form);

private:
    template <typename Form>
    Form &createdOnFirstUse(Form *&slot, void (Forms::*created)(Form &));

    std::unique_ptr<Form1> m_form1;
    Form2 *m_form2 = nullptr;
    Form3 *m_form3 = nullptr;
    Form4 *m_form4 = nullptr;
    Form5 *m_form5 = nullptr;
};
