#include "forms/Forms.h"

#include "forms/Form1.h"
#include "forms/OptionDialog.h"

Forms::Forms() : m_form1(std::make_unique<Form1>()) {}

// The dialogs are children of the main window and go with it.
Forms::~Forms() = default;

template <typename Form>
Form &Forms::createdOnFirstUse(Form *&slot, void (Forms::*created)(Form &))
{
    if (!slot) {
        slot = new Form(m_form1.get());
        emit(this->*created)(*slot);
    }
    return *slot;
}

Form2 &Forms::form2() { return createdOnFirstUse(m_form2, &Forms::Form2_Created); }
Form3 &Forms::form3() { return createdOnFirstUse(m_form3, &Forms::Form3_Created); }
Form4 &Forms::form4() { return createdOnFirstUse(m_form4, &Forms::Form4_Created); }
Form5 &Forms::form5() { return createdOnFirstUse(m_form5, &Forms::Form5_Created); }
