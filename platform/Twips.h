#pragma once
// Window layouts are given in twips (1/1440 inch): 15 twips a pixel at 96 dpi.
// Qt scales device-independent pixels for denser screens.

#include <QWidget>
#include <cmath>
#include <limits>
#include <optional>

namespace twips {

constexpr int PerPixel = 15;

inline int toPixels(double twips)
{
    return int(std::lround(twips / PerPixel));
}

// As toPixels, but nullopt where the pixels would not fit an int and wrap.
inline std::optional<int> toPixelsInRange(double twips)
{
    const double pixels = std::round(twips / PerPixel);
    if (!(pixels >= std::numeric_limits<int>::min() && pixels <= std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(pixels);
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
