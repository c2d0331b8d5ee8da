#pragma once
// What the window layouts share: their font and their labels.

#include "platform/Twips.h"

#include <QFont>
#include <QLabel>

// The layouts were drawn for a narrow 8.25-point sans serif; Arial's metric
// twin keeps every caption inside its control.
inline QFont formFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    return font;
}

// A caption placed in twips that wraps onto further lines inside its place.
inline QLabel *formLabel(const QString &caption, QWidget *parent, int left, int top, int width, int height,
                         Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop)
{
    auto *label = new QLabel(caption, parent);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    twips::place(label, left, top, width, height);
    return label;
}
