#include "link/Reception.h"

#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "forms/OptionDialog.h"
#include "link/core/Acquisition.h"
#include "options/core/OptionStore.h"
#include "platform/FrameClock.h"
#include "platform/core/TextForms.h"
#include "platform/core/SerialComm.h"
#include "platform/UserInteraction.h"
#include "sheet/SheetGrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <utility>

Reception::Reception(Context &context, Acquisition &acquisition)
    : m_context(context), m_form(context.forms.form1()), m_acquisition(acquisition)
{
    connect(m_form.mnuDp, &QAction::triggered, this, &Reception::mnuDp_Click);
    // The decimal mark the dialog shows is the one readings use, confirmed or not.
    context.forms.whenCreated(this, [this](Form3 &dialog) {
        connect(dialog.Command1, &QPushButton::clicked, this, &Reception::Form3_Command1_Click);
        connect(dialog.Option1, &QRadioButton::toggled, this,
                [this, &dialog] { m_acquisition.setDecimalPeriod(dialog.Option1->isChecked()); });
        connect(&m_acquisition, &Acquisition::decimalPeriodChanged, &dialog, [&dialog](bool period) {
            if (dialog.Option1->isChecked() != period)
                (period ? dialog.Option1 : dialog.Option2)->setChecked(true);
        });
        m_acquisition.setDecimalPeriod(dialog.Option1->isChecked());
    });
    connect(&acquisition, &Acquisition::recordsTaken, this, [this] {
        showTakenTexts();
        FrameClock::instance().giveDueFrame();
    });
    connect(&acquisition, &Acquisition::sheetFull, this, &Reception::warnSheetFull);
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
    // The counter the field shows is the one the next reading counts on.
    connect(m_form.Text3, &QLineEdit::textChanged, this, [this] {
        if (!m_settingFields)
            m_acquisition.setCounterText(m_form.Text3->text());
    });
    acquisition.setCounterText(m_form.Text3->text());
}

void Reception::showRecord(const link::EnteredRecord &record)
{
    if (record.isReading())
        m_taken = TakenTexts{record.value, record.unit, record.counter};
}

QString Reception::sheetFullText(const QString &logPath)
{
    const QString log = logPath.isEmpty() ? QStringLiteral("the readings log")
                                          : QStringLiteral("the readings log %1").arg(logPath);
    return QStringLiteral("シートがいっぱいです。\n"
                          "The sheet is full: each new reading overwrites the hidden last cell and is kept "
                          "only in %1. Save the sheet, then clear it or move the cursor to free cells, to see "
                          "readings in the sheet again.")
        .arg(log);
}

void Reception::warnSheetFull()
{
    showTakenTexts();
    if (m_takeFullSheet && m_takeFullSheet())
        return;
    // Never waited on here: readings keep coming in while the box is up.
    const QString log = m_logPath ? m_logPath() : QString();
    m_context.ui.postMessage(&m_form, sheetFullText(log), QStringLiteral("エディタ"), MessageIcon::Warning);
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
    if (m_fieldsSetNs >= 0 && FrameClock::instance().nowNs() - m_fieldsSetNs < FrameClock::instance().intervalNs()) {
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
    m_fieldsSetNs = FrameClock::instance().nowNs();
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
