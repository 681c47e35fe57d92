/*
 * Works out where a picture stands in a slot and how large to decode it: the frame's inner area
 * (frame size minus the border) goes to fitPicture, and the fitted millimetre rectangle goes back
 * to device pixels.
 */
#include "pictures/slotgeometry.h"

#include "pictures/sheetlayout.h"
#include "pictures/fit.h"
#include "platform/units.h"

#include <cmath>

namespace rumika {

QSizeF slotFrameInnerMm()
{
    // The border is doubled because it runs on both sides of each axis.
    const double border = units::pxToMm(2 * SlotFrameBorderPx);
    return QSizeF(sheetlayout::FrameWidth - border, sheetlayout::FrameHeight - border);
}

QRectF slotPictureRectMm(QSize naturalPx)
{
    const QSizeF natural(units::pxToMm(naturalPx.width()), units::pxToMm(naturalPx.height()));
    return fitPicture(slotFrameInnerMm(), natural);
}

QSize slotDecodeBound(QSize naturalPx, qreal devicePixelRatio)
{
    const QRectF mm = slotPictureRectMm(naturalPx);
    const int w = int(std::ceil(units::mmToPx(mm.width()) * devicePixelRatio));
    const int h = int(std::ceil(units::mmToPx(mm.height()) * devicePixelRatio));
    // Rounded up, then kept at least 1 pixel so a tiny fitted rectangle still asks for a non-empty
    // decode.
    return QSize(std::max(w, 1), std::max(h, 1));
}

} // namespace rumika
