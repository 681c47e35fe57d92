#pragma once

#include <QImage>

namespace rumika {

// What an empty slot shows: 236 × 151 pixels, silver grey, with three centred
// white lines asking the user to drag and drop a picture here. It nearly fills
// the slot frame's inner area at 96 dpi.
QImage emptySlotPicture();

} // namespace rumika
