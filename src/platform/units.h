#pragma once

#include <QRect>
#include <QRectF>

class QWidget;

namespace rumika::units {

// The screen's logical resolution (dots per logical inch); 96 without a screen.
// Sheets keep their real size on every screen: millimetres are logical ones.
double logicalDpi();

inline double twipsPerInch()
{
    return 1440.0;
}
inline double mmPerInch()
{
    return 25.4;
}

int twipsToPx(double twips);
double mmToPx(double mm);
double pxToMm(double px);
QRect twipsToPx(double left, double top, double width, double height);
QRect mmToPx(const QRectF &mm);

// Places a widget by a rectangle in millimetres of its parent and remembers that
// rectangle, so the layout arithmetic is kept in millimetres and never drifts by
// a rounding to pixels.
void setGeometryMm(QWidget *widget, const QRectF &mm);
QRectF geometryMm(const QWidget *widget);

} // namespace rumika::units
