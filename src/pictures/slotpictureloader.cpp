/*
 * Loads a slot picture in two steps: probePicture gives the natural size, then decodePicture
 * decodes only up to the bound slotDecodeBound derives from it.
 */
#include "pictures/slotpictureloader.h"

#include "pictures/slotgeometry.h"

namespace rumika {

std::optional<SlotPictureData> loadSlotPicture(const QString &path, PictureRoute route,
                                               qreal devicePixelRatio, PictureError *error)
{
    const std::optional<PictureInfo> info = probePicture(path, route, error);
    if (!info)
        return std::nullopt;
    SlotPictureData data;
    data.naturalSize = info->size;
    data.image = decodePicture(path, route, slotDecodeBound(info->size, devicePixelRatio), error);
    // A failed decode drops the whole result, the probed natural size included.
    if (data.image.isNull())
        return std::nullopt;
    return data;
}

} // namespace rumika
