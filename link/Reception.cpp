#include "link/Reception.h"

#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "forms/OptionDialog.h"
#include "link/LineFeed.h"
#include "link/core/ReadingRecord.h"
#include "options/core/OptionStore.h"
#include "platform/FrameClock.h"
#include "platform/core/TextForms.h"
#include "platform/core/SerialComm.h"
#include "platform/UserInteraction.h"
#include "sheet/SheetGrid.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <utility>

namespace {
// Time spent taking records at one receive event; what is left waits for the
// next turn of the event loop, so a click or the start button is never kept waiting.
constexpr qint64 TakingBudgetNs = 4'000'000;

bool inGuard(const QPoint &cell)
{
    return cell.x() == sheet::GuardCol || cell.y() == sheet::GuardRow;
}
} // namespace

Reception::Reception(Context &context) : m_context(context), m_form(context.forms.form1())
{
    connect(m_form.Comm1, &SerialComm::OnComm, this, &Reception::Comm1_OnComm);
    connect(m_form.mnuDp, &QAction::triggered, this, &Reception::mnuDp_Click);
    context.forms.whenCreated(this, [this](Form3 &dialog) {
        connect(dialog.Command1, &QPushButton::clicked, this, &Reception::Form3_Command1_Click);
    });
    // Whatever the start button does to the port, a part-record carried from
    // before belongs to no record that will arrive.
    connect(m_form.test, &QPushButton::clicked, this, &Reception::startNewStream);
    // Readings the port holds back while it rests between reads are shown at this frame, not the next.
    connect(&FrameClock::instance(), &FrameClock::frameBegins, m_form.Comm1, &SerialComm::takeRestingNow);
    connect(&FrameClock::instance(), &FrameClock::frame, this, &Reception::onFrame);
    // A field set by another hand after a reading keeps that text: the reading's waits no more.
    const auto keepOthersText = [this](QLineEdit *field, std::optional<QString> Unshown::*pending) {
        connect(field, &QLineEdit::textChanged, this, [this, pending] {
            if (!m_settingFields)
                (m_unshown.*pending).reset();
        });
    };
    keepOthersText(m_form.Text1, &Unshown::value);
    keepOthersText(m_form.Text2, &Unshown::unit);
    keepOthersText(m_form.Text3, &Unshown::counter);
    startNewStream();
}

void Reception::Comm1_OnComm()
{
    SerialComm &comm = *m_form.Comm1;
    switch (comm.commEvent()) {
    case SerialComm::comEvReceive: takeRecords(); break;
    case SerialComm::comEvPortFailed: startNewStream(); break;
    default: break;
    }
}

void Reception::takeRecords()
{
    SerialComm &comm = *m_form.Comm1;
    sheet::SheetCells &cells = m_form.MSFlexGrid1->cells();
    QElapsedTimer taking;
    taking.start();
    while (comm.inBufferCount() >= m_stream.missing() && taking.nsecsElapsed() < TakingBudgetNs) {
        const QPoint from(cells.col(), cells.row());
        // The cursor has left the cell the last warning was about, so the next arrival is news.
        if (m_warnedAt && from != *m_warnedAt && !inGuard(from))
            m_warnedAt.reset();
        comm.setInputLen(m_stream.missing());
        const link::Advance advance = enterRecord(m_stream.complete(comm.input()));
        if (advance == link::Advance::Moved) {
            m_warnedAt.reset();
            continue;
        }
        const bool news = !m_warnedAt;
        m_warnedAt = QPoint(cells.col(), cells.row());
        if (news) {
            showTakenTexts();
            // Never waited on here: readings keep coming in while the box is up.
            m_context.ui.postMessage(&m_form, QStringLiteral("シートがいっぱいです。"), QStringLiteral("エディタ"),
                                     MessageIcon::Warning);
            break;
        }
    }
    showTakenTexts();
    // The next event comes when the rest of a record has arrived.
    comm.setRThreshold(m_stream.missing());
    FrameClock::instance().giveDueFrame();
}

link::Advance Reception::enterRecord(const QString &record)
{
    sheet::SheetCells &cells = m_form.MSFlexGrid1->cells();
    link::EnteredRecord entered;
    entered.received = record;
    if (const auto reading = link::parseRecord(record)) {
        if (!m_taken)
            // Not value_or: a field's text is copied out only when nothing newer waits.
            m_taken = TakenTexts{QString(), m_unshown.unit ? *m_unshown.unit : m_form.Text2->text(),
                                 m_unshown.counter ? *m_unshown.counter : m_form.Text3->text()};
        m_taken->value = link::shownValue(reading->value, m_context.forms.form3().Option1->isChecked());
        m_taken->unit = reading->unit;
        m_taken->counter = link::nextCount(m_taken->counter);
        // What the Data field's change writes into the cell, as it would show it.
        cells.setText(m_taken->value);
        entered.unit = reading->unit;
    } else {
        cells.setText(QStringLiteral("ERR"));
        if (!m_stream.resync(record))
            m_form.Comm1->discardInput();
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&Reception::recordEntered))) {
        entered.msecsSinceEpoch = QDateTime::currentMSecsSinceEpoch();
        entered.row = cells.row();
        entered.col = cells.col();
        entered.value = cells.text();
        entered.counter = m_taken            ? m_taken->counter
                          : m_unshown.counter ? *m_unshown.counter
                                              : m_form.Text3->text();
        emit recordEntered(entered);
    }
    return LineFeed::advanceCell(m_context);
}

// The fields take the last reading of what was taken at one receive event,
// once: setting a field lays out its text, most of a reading's cost when
// readings come in bursts. Their cell was written as each came, so the Data
// field's change must not write the cell the cursor has moved on to. When the
// fields were set less than a frame ago, they take these texts at the next frame.
void Reception::showTakenTexts()
{
    if (!m_taken)
        return;
    const TakenTexts taken = *std::exchange(m_taken, std::nullopt);
    const Unshown texts{taken.value, taken.unit, taken.counter};
    if (m_sinceFieldsSet.isValid() && m_sinceFieldsSet.nsecsElapsed() < FrameClock::instance().intervalNs()) {
        m_unshown = texts;
        FrameClock::instance().request();
        return;
    }
    m_unshown = Unshown();
    holdUntilNextFrame(m_form.Text1);
    holdUntilNextFrame(m_form.Text3);
    if (m_form.Text2->text() != taken.unit)
        holdUntilNextFrame(m_form.Text2);
    setFields(texts);
}

// Sets the fields that have a text to take.
void Reception::setFields(const Unshown &texts)
{
    m_sinceFieldsSet.start();
    m_settingFields = true;
    if (texts.value) {
        const QSignalBlocker quiet(m_form.Text1);
        m_form.showInDataField(*texts.value);
    }
    if (texts.unit && m_form.Text2->text() != *texts.unit)
        m_form.Text2->setText(*texts.unit);
    if (texts.counter)
        m_form.Text3->setText(*texts.counter);
    m_settingFields = false;
}

// The fields set at once are drawn at the next frame, with the sheet.
void Reception::holdUntilNextFrame(QLineEdit *field)
{
    if (m_heldFields.contains(field))
        return;
    m_heldFields.append(field);
    field->setUpdatesEnabled(false);
    FrameClock::instance().request();
}

void Reception::onFrame()
{
    if (m_unshown.any())
        setFields(std::exchange(m_unshown, Unshown()));
    for (QLineEdit *field : std::as_const(m_heldFields))
        field->setUpdatesEnabled(true);
    m_heldFields.clear();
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
