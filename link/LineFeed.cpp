#include "link/LineFeed.h"

#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "forms/OptionDialog.h"
#include "options/core/OptionStore.h"
#include "platform/core/TextForms.h"
#include "platform/UserInteraction.h"
#include "sheet/SheetGrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
link::Direction directionOf(const Form4 &dialog)
{
    return dialog.Option1->isChecked() ? link::Direction::Longitudinal : link::Direction::Lateral;
}
} // namespace

LineFeed::LineFeed(Context &context) : m_context(context)
{
    connect(context.forms.form1().mnuMove, &QAction::triggered, this, &LineFeed::mnuMove_Click);
    context.forms.whenCreated(this, [this](Form4 &dialog) {
        connect(dialog.Text1, &QLineEdit::textChanged, this, &LineFeed::applyCountRule);
        for (QRadioButton *option : {dialog.Option1, dialog.Option2}) {
            connect(option, &QRadioButton::toggled, this, [this](bool chosen) {
                if (chosen)
                    applyCountRule();
            });
        }
        connect(dialog.Command1, &QPushButton::clicked, this, &LineFeed::Form4_Command1_Click);
    });
}

void LineFeed::mnuMove_Click()
{
    m_context.ui.showModal(&m_context.forms.form4());
}

void LineFeed::applyCountRule()
{
    Form4 &dialog = m_context.forms.form4();
    // Setting the limit runs the rule once more, which then leaves it alone.
    if (const auto limited = link::limitedCount(dialog.Text1->text(), directionOf(dialog)))
        dialog.Text1->setText(*limited);
}

void LineFeed::Form4_Command1_Click()
{
    Form4 &dialog = m_context.forms.form4();
    if (!textforms::toInt32(dialog.Text1->text())) {
        m_context.ui.messageBox(&dialog, QStringLiteral("The number of cells must be a number."),
                                QStringLiteral("Line Feed"), MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    OptionStore &options = m_context.options;
    options.write(Option::Kaigyo, dialog.Text1->text());
    options.write(Option::Tate, textforms::truthWord(dialog.Option1->isChecked()));
    options.write(Option::Yoko, textforms::truthWord(dialog.Option2->isChecked()));
    dialog.hide();
}

link::Advance LineFeed::advanceCell(Context &context)
{
    Form1 &form = context.forms.form1();
    Form4 &dialog = context.forms.form4();
    const link::Direction direction = directionOf(dialog);
    const QLineEdit *anchor = direction == link::Direction::Longitudinal ? form.Drow : form.Dcol;
    return link::advanceCell(form.MSFlexGrid1->cells(), direction, anchor->text(), dialog.Text1->text());
}
