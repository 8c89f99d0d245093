/*
 * Settles the frame's size first, then the side of `beside` it goes on, and last clamps its corner
 * into the free area; client sizes become frame sizes by adding `extents`.
 */
#include "window/window_placement.h"

#include <algorithm>

QRect WindowPlacement(const QRect& available, const QRect& beside, const QSize& wanted, const QSize& minimum,
                      const QMargins& extents)
{
    const int frameWidth = extents.left() + extents.right();
    const int frameHeight = extents.top() + extents.bottom();
    const int fewestWidth = minimum.width() + frameWidth;
    int width = std::min(wanted.width() + frameWidth, available.width());
    // The minimum is applied last, so it wins over the free area's height.
    const int height = std::max(std::min(wanted.height() + frameHeight, available.height()),
                                minimum.height() + frameHeight);
    width = std::max(width, fewestWidth);
    if (beside.isNull()) {
        QRect frame(0, 0, width, height);
        frame.moveCenter(available.center());
        return frame;
    }

    // QRect's right() is left + width - 1, so this difference is the exact count of free columns,
    // and the edges below need + 1.
    const int roomRight = available.right() - beside.right();
    const int roomLeft = beside.left() - available.left();
    int left = 0;
    if (roomRight >= width) {
        left = beside.right() + 1;
    } else if (roomLeft >= width) {
        left = beside.left() - width;
    } else if (std::max(roomRight, roomLeft) >= fewestWidth) {
        // With 820 free on the right, 100 on the left, 900 wanted and 600 needed, the width
        // becomes 820.
        width = std::max(roomRight, roomLeft);
        left = roomRight >= roomLeft ? beside.right() + 1 : available.left();
    } else {
        left = roomRight >= roomLeft ? available.right() + 1 - width : available.left();
    }
    // The outer max keeps the left edge visible when the frame is wider than the area.
    left = std::max(available.left(), std::min(left, available.right() + 1 - width));
    const int top = std::max(available.top(), std::min(beside.top(), available.bottom() + 1 - height));
    return QRect(left, top, width, height);
}
