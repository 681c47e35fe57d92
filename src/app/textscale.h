#pragma once

#include <QApplication>
#include <QFont>

namespace rumika {

// The size of the program's plain text at the desktop's normal text size, for
// which the fixed-size windows were drawn.
constexpr double DesignTextPoints = 9.0;

// How much larger than that the desktop sets text (1 when it is not larger):
// the fixed-size windows grow by it, so that nothing of larger text is cut off.
inline double textScale()
{
    const double points = QApplication::font().pointSizeF();
    return points > DesignTextPoints ? points / DesignTextPoints : 1.0;
}

} // namespace rumika
