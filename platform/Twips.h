#pragma once
// Window layouts are given in twips (1/1440 inch): 15 twips a pixel at 96 dpi.
// Qt scales device-independent pixels for denser screens.

#include <QWidget>
#include <cmath>

namespace twips {

constexpr int PerPixel = 15;

inline int toPixels(double twips)
{
    return int(std::lround(twips / PerPixel));
}

inline double fromPixels(int pixels)
{
    return double(pixels) * PerPixel;
}

inline void place(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

} // namespace twips
