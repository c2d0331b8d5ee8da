#include "forms/Forms.h"

#include "forms/Form1.h"
#include "forms/OptionDialog.h"

Forms::Forms() : m_form1(std::make_unique<Form1>()) {}

// The dialogs are children of the main window and go with it.
Forms::~Forms() = default;

Form2 &Forms::form2()
{
    if (!m_form2) {
        m_form2 = new Form2(m_form1.get());
        emit Form2_Created(*m_form2);
    }
    return *m_form2;
}

Form3 &Forms::form3()
{
    if (!m_form3) {
        m_form3 = new Form3(m_form1.get());
        emit Form3_Created(*m_form3);
    }
    return *m_form3;
}

Form4 &Forms::form4()
{
    if (!m_form4) {
        m_form4 = new Form4(m_form1.get());
        emit Form4_Created(*m_form4);
    }
    return *m_form4;
}

Form5 &Forms::form5()
{
    if (!m_form5) {
        m_form5 = new Form5(m_form1.get());
        emit Form5_Created(*m_form5);
    }
    return *m_form5;
}
