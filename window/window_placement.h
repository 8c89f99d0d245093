#pragma once

// Where a second window opens: within the screen's free area, beside the
// window it belongs to where there is room for it.

#include <QMargins>
#include <QRect>
#include <QSize>

// The frame of a window whose client area wants `wanted` and needs at
// least `minimum`, with a frame of `extents` about it: no larger than
// `available`; to the right of `beside` if it fits there, else to its
// left, else narrowed to the wider side down to `minimum`, else over
// `beside` at the screen's edge on its wider side; level with its top,
// moved up as far as the bottom needs. Centred when `beside` is null.
QRect WindowPlacement(const QRect& available, const QRect& beside, const QSize& wanted, const QSize& minimum,
                      const QMargins& extents);
