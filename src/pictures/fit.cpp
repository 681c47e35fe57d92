#include "pictures/fit.h"

#include <cmath>

namespace rumika {

QRectF fitPicture(QSizeF frameInner, QSizeF natural)
{
    // The arithmetic is done in float, step by step: the slot, the print job and
    // the HTML export all place pictures through here, and a double in between
    // would move a picture by a hair wherever the two ratios tie in float only.
    const float frameWidth = static_cast<float>(frameInner.width());
    const float frameHeight = static_cast<float>(frameInner.height());
    const float width = static_cast<float>(natural.width());
    const float height = static_cast<float>(natural.height());

    // `!(x > 0)` also catches NaN; a picture or frame without area has no place.
    if (!(frameWidth > 0) || !(frameHeight > 0) || !(width > 0) || !(height > 0))
        return {};

    const float widthRatio = frameWidth / width;
    const float heightRatio = frameHeight / height;
    // The smaller ratio wins; on a tie the width ratio is taken.
    const float scale = widthRatio > heightRatio ? heightRatio : widthRatio;

    const float fittedWidth = width * scale;
    const float fittedHeight = height * scale;
    const float left = (frameWidth - fittedWidth) / 2;
    const float top = (frameHeight - fittedHeight) / 2;

    // Infinite sizes, or a natural size so small that its ratio overflows, give
    // no finite place either.
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(fittedWidth)
        || !std::isfinite(fittedHeight))
        return {};
    return QRectF(left, top, fittedWidth, fittedHeight);
}

} // namespace rumika
