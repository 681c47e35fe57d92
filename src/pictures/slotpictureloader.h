#pragma once

#include "pictures/picturefile.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace rumika {

// A picture as a slot holds it: decoded at the size the slot shows it (sharp on
// the given device pixel ratio), upright, and its natural size as shown.
struct SlotPictureData
{
    QImage image;
    QSize naturalSize;
};

// Reads a picture file for a slot. The natural size comes from the header, then
// only the pixels the slot needs are decoded: a 24-megapixel photo costs a few
// hundred kilobytes in memory, not 96 MB.
std::optional<SlotPictureData> loadSlotPicture(const QString &path, PictureRoute route,
                                               qreal devicePixelRatio, PictureError *error = nullptr);

} // namespace rumika
