#pragma once

#include <QRectF>
#include <QSizeF>
#include <array>

namespace rumika::sheetlayout {

// A page sheet is a quarter of A4, shown at its real size. All measures here are
// millimetres; the page sheet's own ones are inside its border.
constexpr double SheetWidth = 105.0;
constexpr double SheetHeight = 148.5;
constexpr double SheetGap = 10.0;      // between neighbouring sheets
constexpr double SheetTopMargin = 2.5; // above the sheets while the view scrolls

constexpr QRectF PageTitleRect{5, 5, 95.0, 6.35};
constexpr double BadgeLeft = 99.5;
constexpr double FrameLeft = 5;
constexpr double FrameWidth = 63.5;
constexpr double FrameHeight = 41;
constexpr double TextLeft = 71;
constexpr double TextWidth = 29;
constexpr double TitleHeight = 6.35;

// The slot frames lie at 14, 57.5 and 101 mm from the top.
constexpr double frameTop(int position)
{
    return (28 + 87 * position) / 2.0;
}
QRectF frameRect(int position);
QRectF titleRect(int position);
// Title and comment together fill the height of the frame beside them.
QRectF commentRect(int position);

// Where the sheets stand for the page in the middle: that sheet centred in the
// view, its neighbours 10 mm away to the left and the right; the others hidden.
struct PagePlacement
{
    std::array<bool, 10> visible{};
    std::array<double, 10> left{};
};
PagePlacement placePages(double viewWidth, double sheetWidth, int currentPage);

// How the sheets stand vertically in a view of the given inner height. A view
// higher than a sheet centres the sheets and needs no vertical scrolling; a lower
// one scrolls over the sheet height with a margin of 2.5 mm above and below.
struct VerticalPlacement
{
    bool scrolls = false;
    int scrollMaximum = 0; // when scrolling
    double centredTop = 0; // when not scrolling
};
VerticalPlacement placeVertically(double viewHeight, double sheetHeight);

// The sheets' top for a vertical scroll value.
inline double sheetTopForScroll(int value)
{
    return SheetTopMargin - value;
}

// The comment box while it has the focus: twice its size, grown to the left over
// the slot's picture, kept inside the sheet.
QRectF enlargedCommentRect(const QRectF &normal, const QSizeF &sheetInner);

} // namespace rumika::sheetlayout
