/*
 * Sets a dialog up through dialogparts::setupWindow; reject does nothing, so rejecting leaves it
 * open.
 */
#include "forms/FixedDialog.h"

#include "forms/DialogParts.h"

FixedDialog::FixedDialog(QWidget *parent, Qt::WindowFlags flags, const QString &caption, int clientWidthTwips,
                         int clientHeightTwips, bool sizable)
    : QDialog(parent, flags)
{
    dialogparts::setupWindow(this, caption, clientWidthTwips, clientHeightTwips, sizable);
}

void FixedDialog::reject() {}
