/*
 * Builds the Communication dialog and reads its fields back for the code that shows it. Laid out
 * in twips, the dialog holds a conditions box, a Com Port box, OK and Cancel, a reconnect box and
 * an Instrument list. setPortChoices fills the port list and tags entries with DetailsRole and
 * NoDeviceRole data. PortChoiceDelegate reads those roles to draw each entry, and the event filter
 * elides a long port name in the box while it lacks focus. Cancel, Escape and the close box all
 * reach reject(), which only emits cancelled().
 */
#include "forms/Form2.h"

#include "forms/DialogParts.h"
#include "forms/FormFont.h"
#include "platform/Twips.h"
#include "platform/WrappingControls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {
// The reconnect row that grows the base 1995-twip layout; the instrument row sits this far lower
// again.
constexpr int ReconnectRowTwips = 480;
constexpr int InstrumentRowTwips = 480;

// A list entry with details draws them on a second, dimmer line.
class PortChoiceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // With details, the entry is one font line taller and at least as wide as the details plus 2 *
    // Indent; details 200 px wide give a width of at least 216.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString details = index.data(Form2::DetailsRole).toString();
        if (!details.isEmpty()) {
            size.setHeight(size.height() + option.fontMetrics.height());
            size.setWidth(std::max(size.width(), option.fontMetrics.horizontalAdvance(details) + 2 * Indent));
        }
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Tested before the details, so a no-device entry draws as one line, suffix included.
        if (index.data(Form2::NoDeviceRole).toBool()) {
            QStyleOptionViewItem item(option);
            initStyleOption(&item, index);
            // The suffix exists only in the drawing; the item's text and the box's currentText
            // stay the bare number.
            item.text = QStringLiteral("%1   no device").arg(item.text);
            const QWidget *widget = item.widget;
            (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
            return;
        }
        const QString details = index.data(Form2::DetailsRole).toString();
        if (details.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The style draws the background and selection with the text cleared, so only the two
        // lines drawn below show the text.
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QString text = item.text;
        item.text.clear();
        const QWidget *widget = item.widget;
        (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        const bool selected = item.state & QStyle::State_Selected;
        const int line = item.fontMetrics.height();
        // The first line is inset Indent / 2 on each side (4 px); the second is one line lower and
        // a further Indent further right.
        const QRect first(item.rect.left() + Indent / 2, item.rect.top() + 1, item.rect.width() - Indent, line);
        const QRect second = first.translated(0, line).adjusted(Indent, 0, 0, 0);
        // The font and pen set here must not leak into the view's next items.
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(first, Qt::AlignLeft | Qt::AlignVCenter, text);
        // Details are dimmed with the placeholder colour unless the entry is selected.
        painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
        painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                          item.fontMetrics.elidedText(details, Qt::ElideRight, second.width()));
        painter->restore();
    }

private:
    // In pixels, like the font metrics it is added to.
    static constexpr int Indent = 8;
};
} // namespace

using namespace dialogparts;

Form2::Form2(QWidget *parent)
    : FixedDialog(parent, TitleOnly | Qt::MSWindowsFixedSizeDialogHint, QStringLiteral("Communication"), 3165,
                  1995, false)
{
    setObjectName(QStringLiteral("Form2"));
    // The dialog's starting position, given in twips.
    move(twips::toPixels(3135), twips::toPixels(2025));
    Label1 = formLabel(QStringLiteral("Communication Conditions"), this, 120, 240, 1215, 375);
    cmbBorate = comboBox({QStringLiteral("9600,n,8,2"), QStringLiteral("19200,n,8,2")}, this, 1440, 240, 1572, 300);
    Label2 = formLabel(QStringLiteral("Com Port"), this, 120, 840, 975, 255);
    cmbCom = comboBox({}, this, 1440, 840, 1572, 300);
    // The delegate is the combo box's child and is deleted with it.
    cmbCom->setItemDelegate(new PortChoiceDelegate(cmbCom));
    // Lets eventFilter take over the edit field's painting; see there.
    cmbCom->lineEdit()->installEventFilter(this);
    // The tooltip always holds the whole text, even while the box shows it elided.
    connect(cmbCom, &QComboBox::currentTextChanged, cmbCom, [this](const QString &text) { cmbCom->setToolTip(text); });
    // The starting list holds the numbers 1 to 15 with no details; later calls to setPortChoices
    // replace it.
    QList<PortChoice> numbers;
    for (int number = 1; number <= 15; ++number)
        numbers.append({QString::number(number), {}});
    setPortChoices(numbers);
    btnSet = button(QStringLiteral("OK"), this, 1080, 1440, 972, 372);
    btnSet->setDefault(true);
    // Beside the layout's controls, under them: the dialog grows by its height.
    chkReconnect = new WrappingCheckBox(QStringLiteral("Reopen the port when the device returns"), this);
    // Top 1950 lies below the base layout's 1995-twip height less its margin, in the first
    // ReconnectRowTwips row.
    twips::place(chkReconnect, 120, 1950, 2925, 420);
    chkReconnect->setChecked(true);
    btnCancel = button(QStringLiteral("Cancel"), this, 2115, 1440, 900, 372);
    // Cancel takes the same path as Escape and the close box.
    connect(btnCancel, &QPushButton::clicked, this, &Form2::reject);
    // Top 1995 + 480 = 2475, the row after the reconnect row.
    lblInstrument = formLabel(QStringLiteral("Instrument"), this, 120, 1995 + ReconnectRowTwips, 1215, 300);
    cmbInstrument = comboBox({}, this, 1440, 1995 + ReconnectRowTwips, 1572, 300);
    // Not editable, so only a listed profile name can be chosen.
    cmbInstrument->setEditable(false);
    // 1995 + 480 + 480 = 2955 twips; this replaces the fixed height set through FixedDialog, and
    // the width stays fixed.
    setFixedHeight(twips::toPixels(1995 + ReconnectRowTwips + InstrumentRowTwips));
    setTabOrder(cmbBorate, btnSet);
    setTabOrder(btnSet, btnCancel);
    setTabOrder(btnCancel, cmbCom);
    setTabOrder(cmbCom, chkReconnect);
    setTabOrder(chkReconnect, cmbInstrument);
}

void Form2::reject()
{
    // QDialog::reject is not called, so the dialog stays shown and gets no result; whatever
    // handles cancelled() decides what follows.
    emit cancelled();
}

QString Form2::instrumentChosen() const
{
    return cmbInstrument->currentText();
}

void Form2::setInstrumentChoices(const QStringList &names, const QString &chosen)
{
    cmbInstrument->clear();
    cmbInstrument->addItems(names);
    // indexOf gives -1 for a name not listed, which the max raises to 0. Names {"A","B"} with
    // chosen "C" select "A".
    cmbInstrument->setCurrentIndex(std::max(0, int(names.indexOf(chosen))));
}

void Form2::setPortChoices(const QList<PortChoice> &choices)
{
    // Saved first, because clear() also empties the edit text.
    const QString typed = cmbCom->currentText();
    cmbCom->clear();
    for (const PortChoice &choice : choices) {
        cmbCom->addItem(choice.text);
        if (choice.noDevice) {
            const int at = cmbCom->count() - 1;
            cmbCom->setItemData(at, true, NoDeviceRole);
            // Grey from the disabled palette, on top of the "no device" suffix the delegate adds.
            cmbCom->setItemData(at, cmbCom->palette().color(QPalette::Disabled, QPalette::Text), Qt::ForegroundRole);
            cmbCom->setItemData(at, QStringLiteral("No device at this number."), Qt::ToolTipRole);
        }
        if (!choice.details.isEmpty()) {
            cmbCom->setItemData(cmbCom->count() - 1, choice.details, DetailsRole);
            // Set after the no-device tooltip, so an entry with both gets the details as its
            // tooltip.
            cmbCom->setItemData(cmbCom->count() - 1, choice.details, Qt::ToolTipRole);
        }
    }
    // The typed text comes back even when the new list does not contain it.
    cmbCom->setCurrentText(typed);
    // The box is narrow; its list opens wide enough for the device names and details.
    const QFontMetrics metrics = cmbCom->fontMetrics();
    int widest = 0;
    for (const PortChoice &choice : choices)
        widest = std::max({widest, metrics.horizontalAdvance(choice.text), metrics.horizontalAdvance(choice.details) + 8});
    cmbCom->view()->setMinimumWidth(widest + 40);
}

bool Form2::eventFilter(QObject *watched, QEvent *event)
{
    // A long name (a /dev/serial/by-id/ one) shows its start and its end in the box while it is not
    // being edited; the list shows it whole.
    QLineEdit *field = cmbCom->lineEdit();
    // With focus, or while the text fits, the field paints itself as usual.
    if (watched == field && event->type() == QEvent::Paint && !field->hasFocus()) {
        const QRect room = field->contentsRect().adjusted(2, 0, -2, 0);
        const QString text = field->text();
        if (field->fontMetrics().horizontalAdvance(text) > room.width()) {
            QPainter painter(field);
            // The field's own paint is skipped, so its background must be filled here.
            painter.fillRect(field->rect(), field->palette().color(QPalette::Base));
            painter.setPen(field->palette().color(QPalette::Text));
            painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                             field->fontMetrics().elidedText(text, Qt::ElideMiddle, room.width()));
            // Returning true keeps the field from painting the whole text over the elided one.
            return true;
        }
    }
    return FixedDialog::eventFilter(watched, event);
}

QString Form2::conditionsText() const
{
    return cmbBorate->currentText();
}

QString Form2::portText() const
{
    return cmbCom->currentText();
}

bool Form2::reconnectChosen() const
{
    return chkReconnect->isChecked();
}
