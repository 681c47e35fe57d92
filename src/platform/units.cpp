/*
 * Converts twips and millimetres to screen pixels at the primary screen's logical resolution, and
 * pixels back to millimetres. A widget placed with setGeometryMm keeps its millimetre rectangle in
 * a dynamic property, so geometryMm returns that rectangle exactly instead of recomputing it from
 * rounded pixels.
 */
#include "platform/units.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <cmath>

namespace rumika::units {

namespace {
const char *const MmGeometry = "rumikaMmGeometry";
}

double logicalDpi()
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (const QScreen *screen = app->primaryScreen())
            return screen->logicalDotsPerInchY();
    }
    return 96.0;
}

int twipsToPx(double twips)
{
    // A twip is 1/1440 inch, so at 96 dpi 720 twips gives 720 * 96 / 1440 = 48 px.
    return int(std::lround(twips * logicalDpi() / twipsPerInch()));
}
double mmToPx(double mm)
{
    return mm * logicalDpi() / mmPerInch();
}
double pxToMm(double px)
{
    return px * mmPerInch() / logicalDpi();
}

QRect twipsToPx(double left, double top, double width, double height)
{
    return QRect(twipsToPx(left), twipsToPx(top), twipsToPx(width), twipsToPx(height));
}

QRect mmToPx(const QRectF &mm)
{
    // Edges are rounded, not sizes, so neighbouring rectangles meet without gaps.
    const int left = int(std::lround(mmToPx(mm.left())));
    const int top = int(std::lround(mmToPx(mm.top())));
    // At 96 dpi, take two 10 mm boxes side by side. The first ends at round(37.8) = 38, and the
    // second starts at that same 38, so the two touch.
    const int right = int(std::lround(mmToPx(mm.left() + mm.width())));
    const int bottom = int(std::lround(mmToPx(mm.top() + mm.height())));
    return QRect(left, top, right - left, bottom - top);
}

void setGeometryMm(QWidget *widget, const QRectF &mm)
{
    widget->setProperty(MmGeometry, mm);
    widget->setGeometry(mmToPx(mm));
}

QRectF geometryMm(const QWidget *widget)
{
    const QVariant v = widget->property(MmGeometry);
    if (v.isValid())
        return v.toRectF();
    const QRect px = widget->geometry();
    return QRectF(pxToMm(px.x()), pxToMm(px.y()), pxToMm(px.width()), pxToMm(px.height()));
}

} // namespace rumika::units
