#pragma once
#include <QFont>

// The layouts were drawn for a narrow 8.25-point sans serif; Arial's metric
// twin keeps every caption inside its control.
inline QFont formFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    return font;
}
