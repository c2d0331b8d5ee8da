/*
 * Builds the pieces of a dialog from twips: setupWindow sets caption and form font and converts
 * the client size to pixels, fixed unless sizable. button, option and comboBox each create a
 * control on the parent, place it with twips::place and return it.
 */
#include "forms/DialogParts.h"

#include "forms/FormFont.h"
#include "platform/Twips.h"
#include "platform/WrappingControls.h"

#include <QComboBox>
#include <QDialog>

namespace dialogparts {

void setupWindow(QDialog *dialog, const QString &caption, int width, int height, bool sizable)
{
    dialog->setWindowTitle(caption);
    dialog->setFont(formFont());
    const QSize size(twips::toPixels(width), twips::toPixels(height));
    if (sizable)
        dialog->resize(size);
    else
        dialog->setFixedSize(size);
}

QPushButton *button(const QString &caption, QWidget *parent, int left, int top, int width, int height)
{
    auto *result = new WrappingButton(caption, parent);
    twips::place(result, left, top, width, height);
    return result;
}

QRadioButton *option(const QString &caption, QWidget *parent, int left, int top, int width, int height)
{
    auto *result = new WrappingRadioButton(caption, parent);
    twips::place(result, left, top, width, height);
    return result;
}

QComboBox *comboBox(const QStringList &items, QWidget *parent, int left, int top, int width, int height)
{
    auto *result = new QComboBox(parent);
    result->setEditable(true);
    // Enter adds nothing to the list.
    result->setInsertPolicy(QComboBox::NoInsert);
    // What is typed stays as typed until an entry is chosen.
    result->setCompleter(nullptr);
    result->addItems(items);
    twips::place(result, left, top, width, height);
    return result;
}

} // namespace dialogparts
