#pragma once
// The program's windows. The main window exists from the start; each dialog is
// created at its first use, hidden, and then lives for the rest of the run.

#include <QPointer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Form1;
class Form2;
class Form3;
class Form4;
class Form5;
class QObject;

class Forms {
public:
    Forms();
    ~Forms();
    Forms(const Forms &) = delete;
    Forms &operator=(const Forms &) = delete;

    Form1 &form1() { return *m_form1; }
    Form2 &form2();
    Form3 &form3();
    Form4 &form4();
    Form5 &form5();

    bool form5Created() const { return m_form5.form != nullptr; }

    // Sets a dialog up (connects a feature's handlers, runs its Load) before
    // anything else touches it: at its creation, or at once when it exists
    // already, so no feature misses a dialog whatever the order of wiring.
    // A setup whose receiver is gone is dropped.
    void whenCreated(QObject *receiver, std::function<void(Form2 &)> setup);
    void whenCreated(QObject *receiver, std::function<void(Form3 &)> setup);
    void whenCreated(QObject *receiver, std::function<void(Form4 &)> setup);
    void whenCreated(QObject *receiver, std::function<void(Form5 &)> setup);

private:
    template <typename Form>
    struct Dialog {
        Form *form = nullptr;
        std::vector<std::pair<QPointer<QObject>, std::function<void(Form &)>>> setups;
    };
    template <typename Form>
    Form &createdOnFirstUse(Dialog<Form> &dialog);
    template <typename Form>
    void addSetup(Dialog<Form> &dialog, QObject *receiver, std::function<void(Form &)> setup);

    std::unique_ptr<Form1> m_form1;
    Dialog<Form2> m_form2;
    Dialog<Form3> m_form3;
    Dialog<Form4> m_form4;
    Dialog<Form5> m_form5;
};
