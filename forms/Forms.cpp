#include "forms/Forms.h"

#include "forms/Form1.h"
#include "forms/OptionDialog.h"

// The main window exists as soon as Forms does; the dialogs are created later.
Forms::Forms() : m_form1(std::make_unique<Form1>()) {}

// The dialogs are children of the main window and go with it.
Forms::~Forms() = default;

template <typename Form>
Form &Forms::createdOnFirstUse(Dialog<Form> &dialog)
{
    // Created on the first call, with the main window as parent, so Qt deletes it with that
    // window. Forms keeps only a raw pointer.
    if (!dialog.form) {
        dialog.form = new Form(m_form1.get());
        // Setups run in the order they were added. A setup whose QPointer receiver has become null
        // is skipped.
        for (const auto &[receiver, setup] : dialog.setups)
            if (receiver)
                setup(*dialog.form);
        // Emptied, so that no setup runs twice.
        dialog.setups.clear();
    }
    return *dialog.form;
}

template <typename Form>
void Forms::addSetup(Dialog<Form> &dialog, QObject *receiver, std::function<void(Form &)> setup)
{
    // The dialog already exists, so the setup runs at once and is not stored, and its receiver is
    // not checked.
    if (dialog.form)
        setup(*dialog.form);
    else
        dialog.setups.emplace_back(receiver, std::move(setup));
}

Form2 &Forms::form2() { return createdOnFirstUse(m_form2); }
Form3 &Forms::form3() { return createdOnFirstUse(m_form3); }
Form4 &Forms::form4() { return createdOnFirstUse(m_form4); }
Form5 &Forms::form5() { return createdOnFirstUse(m_form5); }

void Forms::whenCreated(QObject *receiver, std::function<void(Form2 &)> setup)
{
    addSetup(m_form2, receiver, std::move(setup));
}

void Forms::whenCreated(QObject *receiver, std::function<void(Form3 &)> setup)
{
    addSetup(m_form3, receiver, std::move(setup));
}

void Forms::whenCreated(QObject *receiver, std::function<void(Form4 &)> setup)
{
    addSetup(m_form4, receiver, std::move(setup));
}

void Forms::whenCreated(QObject *receiver, std::function<void(Form5 &)> setup)
{
    addSetup(m_form5, receiver, std::move(setup));
}
