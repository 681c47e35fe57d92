#pragma once

#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace rumika {

// The slot frame has a sunken border of two screen pixels on each side; its inner
// area, in millimetres, is what pictures are fitted into.
constexpr int SlotFrameBorderPx = 2;
QSizeF slotFrameInnerMm();

// Where a picture of the given natural pixel size stands inside the frame's inner
// area, in millimetres: scaled to fit, centred. The screen shows it there, the
// printout doubles it, so both come from this one place.
QRectF slotPictureRectMm(QSize naturalPx);

// The pixel size to decode a picture at so that the slot shows it sharp on a
// screen of the given device pixel ratio, and never more.
QSize slotDecodeBound(QSize naturalPx, qreal devicePixelRatio);

} // namespace rumika
