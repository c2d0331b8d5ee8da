/*
 * Keeps the reading model's line-feed options in step with the dialog opened from the Move menu
 * and with the main window's Drow and Dcol fields. Once the dialog exists, its count box and
 * direction buttons are bound both ways. Each edit sets the model's option, and each model change
 * sets the control only when the control differs, so the two never feed each other endlessly.
 * Before the model takes a count or direction edit, the count rule runs and may rewrite the count.
 * The OK button checks the count and stores the choices as options.
 */
#include "link/LineFeed.h"

#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "forms/OptionDialog.h"
#include "link/core/Acquisition.h"
#include "options/core/OptionStore.h"
#include "platform/core/TextForms.h"
#include "platform/UserInteraction.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
// Option1 checked means longitudinal; any other state, including neither button checked, reads as
// lateral.
link::Direction directionOf(const Form4 &dialog)
{
    return dialog.Option1->isChecked() ? link::Direction::Longitudinal : link::Direction::Lateral;
}
} // namespace

LineFeed::LineFeed(Context &context, Acquisition &acquisition)
    : m_context(context), m_acquisition(acquisition)
{
    Form1 &form = context.forms.form1();
    connect(form.mnuMove, &QAction::triggered, this, &LineFeed::mnuMove_Click);
    context.forms.whenCreated(this, [this](Form4 &dialog) {
        // Connected ahead of the model binding below, and Qt runs a signal's slots in connection
        // order, so the rule rewrites the text before the model is handed it.
        connect(dialog.Text1, &QLineEdit::textChanged, this, &LineFeed::applyCountRule);
        for (QRadioButton *option : {dialog.Option1, dialog.Option2}) {
            // Only the button becoming checked runs the rule, so a switch of direction runs it
            // once rather than once for each of the two toggles.
            connect(option, &QRadioButton::toggled, this, [this](bool chosen) {
                if (chosen)
                    applyCountRule();
            });
        }
        connect(dialog.Command1, &QPushButton::clicked, this, &LineFeed::Form4_Command1_Click);
        // What the dialog shows is what the next reading follows: the text as it
        // stands once every handler ran, which the count rule may have changed.
        connect(dialog.Text1, &QLineEdit::textChanged, this,
                [this, &dialog] { m_acquisition.setCountText(dialog.Text1->text()); });
        connect(dialog.Option1, &QRadioButton::toggled, this,
                [this, &dialog] { m_acquisition.setDirection(directionOf(dialog)); });
        // The equality test ends the loop: setText emits textChanged, which sets the model to the
        // same text, and an unchanged option emits nothing.
        connect(&m_acquisition, &Acquisition::countTextChanged, dialog.Text1, [&dialog](const QString &text) {
            if (dialog.Text1->text() != text)
                dialog.Text1->setText(text);
        });
        connect(&m_acquisition, &Acquisition::directionChanged, &dialog, [&dialog](link::Direction direction) {
            if (directionOf(dialog) != direction)
                (direction == link::Direction::Longitudinal ? dialog.Option1 : dialog.Option2)->setChecked(true);
        });
        // Pushes the dialog's first state into the model, so readings follow it even before any
        // edit.
        m_acquisition.setCountText(dialog.Text1->text());
        m_acquisition.setDirection(directionOf(dialog));
    });
    // The anchors: set where a cell is clicked, read at each reading.
    const auto bind = [this](QLineEdit *field, void (Acquisition::*set)(const QString &),
                             void (Acquisition::*changed)(const QString &)) {
        connect(field, &QLineEdit::textChanged, this, [this, field, set] { (m_acquisition.*set)(field->text()); });
        connect(&m_acquisition, changed, field, [field](const QString &text) {
            if (field->text() != text)
                field->setText(text);
        });
        (m_acquisition.*set)(field->text());
    };
    // Drow feeds the row anchor that advance uses when the direction is longitudinal; Dcol feeds
    // the column anchor used otherwise.
    bind(form.Drow, &Acquisition::setAnchorRowText, &Acquisition::anchorRowTextChanged);
    bind(form.Dcol, &Acquisition::setAnchorColText, &Acquisition::anchorColTextChanged);
}

void LineFeed::mnuMove_Click()
{
    m_context.ui.showModal(&m_context.forms.form4());
}

void LineFeed::applyCountRule()
{
    // The rule is given the direction too, which is why the direction buttons also run it.
    Form4 &dialog = m_context.forms.form4();
    // Setting the limit runs the rule once more, which then leaves it alone.
    if (const auto limited = link::limitedCount(dialog.Text1->text(), directionOf(dialog)))
        dialog.Text1->setText(*limited);
}

void LineFeed::Form4_Command1_Click()
{
    Form4 &dialog = m_context.forms.form4();
    // A count text that toInt32 refuses keeps the dialog open and writes no option.
    if (!textforms::toInt32(dialog.Text1->text())) {
        m_context.ui.messageBox(&dialog, QStringLiteral("The number of cells must be a number."),
                                QStringLiteral("Line Feed"), MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    OptionStore &options = m_context.options;
    // The model already follows the dialog; these writes only keep the choices as stored options,
    // each button written to its own option.
    options.write(Option::Kaigyo, dialog.Text1->text());
    options.write(Option::Tate, textforms::truthWord(dialog.Option1->isChecked()));
    options.write(Option::Yoko, textforms::truthWord(dialog.Option2->isChecked()));
    options.write(Option::SaveFullSheet, textforms::truthWord(dialog.chkSaveFullSheet->isChecked()));
    // Hidden rather than destroyed, so the dialog and its connections serve the next opening.
    dialog.hide();
}
