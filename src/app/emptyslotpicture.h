#pragma once

#include <QImage>
#include <QSize>

namespace rumika {

// The size of what an empty slot shows, in the window's logical pixels.
constexpr QSize EmptySlotPictureSize(236, 151);

// What an empty slot shows: 236 × 151 logical pixels, silver grey, with three
// centred white lines asking the user to drag and drop a picture here. It nearly
// fills the slot frame's inner area at 96 dpi. It is drawn for the screen's
// device pixel ratio, so its text stays sharp on a high-density screen. Any
// thread may ask for it.
QImage emptySlotPicture(qreal devicePixelRatio = 1.0);

} // namespace rumika
