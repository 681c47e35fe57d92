#pragma once

#include <QRectF>
#include <QSizeF>

namespace rumika {

// The largest rectangle of the picture's proportions that fits inside a frame,
// centred in it. Both sizes are in one unit (millimetres of the slot frame, or
// pixels). The two ratios frame/picture are compared in single precision, as
// written, and the width ratio wins a tie; so fitting is idempotent and print and
// export place a picture exactly where the slot shows it.
QRectF fitPicture(QSizeF frameInner, QSizeF natural);

} // namespace rumika
