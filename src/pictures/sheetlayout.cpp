/*
 * Turns the millimetre constants of a page sheet into slot rectangles and sheet placements. The
 * functions are plain and keep no shared state.
 */
#include "pictures/sheetlayout.h"

#include "platform/numbers.h"

namespace rumika::sheetlayout {

QRectF frameRect(int position)
{
    return QRectF(FrameLeft, frameTop(position), FrameWidth, FrameHeight);
}

QRectF titleRect(int position)
{
    return QRectF(TextLeft, frameTop(position), TextWidth, TitleHeight);
}

QRectF commentRect(int position)
{
    const double height = FrameHeight - TitleHeight;
    // The comment starts right under the title and ends at the frame's bottom. At position 0 it
    // spans 20.35 to 55.
    return QRectF(TextLeft, frameTop(position) + FrameHeight - height, TextWidth, height);
}

PagePlacement placePages(double viewWidth, double sheetWidth, int currentPage)
{
    PagePlacement p;
    const double centre = (viewWidth - sheetWidth) / 2;
    // Indexes ten-entry arrays, so currentPage is taken in 0 to 9.
    p.visible[currentPage] = true;
    p.left[currentPage] = centre;
    if (currentPage > 0) {
        p.visible[currentPage - 1] = true;
        p.left[currentPage - 1] = centre - sheetWidth - SheetGap;
    }
    if (currentPage < 9) {
        p.visible[currentPage + 1] = true;
        p.left[currentPage + 1] = centre + sheetWidth + SheetGap;
    }
    return p;
}

VerticalPlacement placeVertically(double viewHeight, double sheetHeight)
{
    VerticalPlacement v;
    if (viewHeight > sheetHeight) {
        v.centredTop = (viewHeight - sheetHeight) / 2;
        return v;
    }
    v.scrolls = true;
    // The overflow plus the two 2.5 mm margins. Sheet 148.5 in view 100 gives 53.5, which rounds
    // to 54.
    v.scrollMaximum = int(roundHalfEven(sheetHeight - viewHeight + 5));
    return v;
}

QRectF enlargedCommentRect(const QRectF &normal, const QSizeF &sheetInner)
{
    const double w = normal.width();
    const double h = normal.height();
    const double l = normal.left();
    double top = normal.top() - h / 2 + 1;
    // The room right of the box at its normal size keeps the same margin when the
    // enlarged box has to be pushed back inside the sheet.
    const double room = sheetInner.width() - l - w;
    if (top < 0)
        top = room - 1;
    if (top + 2 * h > sheetInner.height())
        top = sheetInner.height() - 2 * h - room + 1;
    // The box grows left by its own width, so its right edge stays one past the normal one.
    return QRectF(l - w + 1, top, 2 * w, 2 * h);
}

} // namespace rumika::sheetlayout
