#pragma once
// The numbers MouseUp handlers are given for the released button.

#include <Qt>

namespace mouse {

constexpr int Left = 1;
constexpr int Right = 2;
constexpr int Middle = 4;

// 0 for a button that has no number.
constexpr int buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return Left;
    case Qt::RightButton: return Right;
    case Qt::MiddleButton: return Middle;
    default: return 0;
    }
}

} // namespace mouse
