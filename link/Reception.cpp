#include "link/Reception.h"

#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "forms/OptionDialog.h"
#include "link/LineFeed.h"
#include "link/PortControl.h"
#include "link/core/ReadingRecord.h"
#include "options/core/OptionStore.h"
#include "platform/core/TextForms.h"
#include "platform/SerialComm.h"
#include "platform/UserInteraction.h"
#include "sheet/SheetGrid.h"

#include <QDateTime>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QRadioButton>

Reception::Reception(Context &context) : m_context(context), m_form(context.forms.form1())
{
    connect(m_form.Comm1, &SerialComm::OnComm, this, &Reception::Comm1_OnComm);
    connect(m_form.mnuDp, &QAction::triggered, this, &Reception::mnuDp_Click);
    connect(&context.forms, &Forms::Form3_Created, this, [this](Form3 &dialog) {
        connect(dialog.Command1, &QPushButton::clicked, this, &Reception::Form3_Command1_Click);
    });
    // Whatever the start button does to the port, a part-record carried from
    // before belongs to no record that will arrive.
    connect(m_form.test, &QPushButton::clicked, this, &Reception::startNewStream);
}

void Reception::Comm1_OnComm()
{
    SerialComm &comm = *m_form.Comm1;
    switch (comm.commEvent()) {
    case SerialComm::comEvReceive: takeRecords(); break;
    case SerialComm::comEvPortFailed:
        startNewStream();
        PortControl::reportPortFailure(m_context, *comm.failure());
        break;
    default: break;
    }
}

void Reception::takeRecords()
{
    SerialComm &comm = *m_form.Comm1;
    bool sheetFull = false;
    while (!sheetFull && comm.inBufferCount() >= m_stream.missing()) {
        comm.setInputLen(m_stream.missing());
        sheetFull = !enterRecord(m_stream.complete(comm.input()));
    }
    // The next event comes when the rest of a record has arrived.
    comm.setRThreshold(m_stream.missing());
    if (sheetFull) {
        m_context.ui.messageBox(&m_form, QStringLiteral("シートがいっぱいです。"), QStringLiteral("エディタ"),
                                MessageIcon::Warning, MessageButtons::Ok);
    }
}

bool Reception::enterRecord(const QString &record)
{
    sheet::SheetCells &cells = m_form.MSFlexGrid1->cells();
    link::EnteredRecord entered;
    entered.received = record;
    if (const auto reading = link::parseRecord(record)) {
        m_form.Text1->setText(link::shownValue(reading->value, m_context.forms.form3().Option1->isChecked()));
        m_form.Text2->setText(reading->unit);
        m_form.Text3->setText(link::nextCount(m_form.Text3->text()));
        cells.setText(m_form.Text1->text());
        entered.unit = reading->unit;
    } else {
        cells.setText(QStringLiteral("ERR"));
        if (!m_stream.resync(record)) {
            m_form.Comm1->setInputLen(0);
            m_form.Comm1->input();
        }
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&Reception::recordEntered))) {
        entered.msecsSinceEpoch = QDateTime::currentMSecsSinceEpoch();
        entered.row = cells.row();
        entered.col = cells.col();
        entered.value = cells.text();
        entered.counter = m_form.Text3->text();
        emit recordEntered(entered);
    }
    return LineFeed::advanceCell(m_context) == link::Advance::Moved;
}

void Reception::startNewStream()
{
    m_stream.clear();
    m_form.Comm1->setRThreshold(link::RecordLength);
}

void Reception::mnuDp_Click()
{
    m_context.ui.showModal(&m_context.forms.form3());
}

void Reception::Form3_Command1_Click()
{
    Form3 &dialog = m_context.forms.form3();
    m_context.options.write(Option::dperiod, textforms::truthWord(dialog.Option1->isChecked()));
    m_context.options.write(Option::dcomma, textforms::truthWord(dialog.Option2->isChecked()));
    dialog.hide();
}
