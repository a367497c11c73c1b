// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QPoint>
#include <QRect>

#include <array>
#include <vector>

// The tab strip's drawing and hit-test arithmetic, in the strip's client coordinates.

// A rectangle whose right and bottom edges lie outside it, as the strip's constants are given.
// QRect's right()/bottom() are inside; convert only through toQRect()/fromQRect().
struct EdgeRect
{
    int left = 0, top = 0, right = 0, bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    // Left and top edges count, right and bottom ones do not.
    bool contains(QPoint p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
    EdgeRect adjusted(int dl, int dt, int dr, int db) const { return {left + dl, top + dt, right + dr, bottom + db}; }
    EdgeRect grown(int by) const { return adjusted(-by, -by, by, by); }
    EdgeRect shrunk(int by) const { return grown(-by); }
    EdgeRect moved(QPoint by) const { return adjusted(by.x(), by.y(), by.x(), by.y()); }
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
    static EdgeRect fromQRect(const QRect &r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    bool operator==(const EdgeRect &o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct Rgb
{
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb &o) const { return red == o.red && green == o.green && blue == o.blue; }
};

constexpr int kTabWidth = 120;
constexpr int kTabHeight = 20;
// The tab row starts this far in from the strip's left and top edges, so the current tab can
// grow by 2 pixels on every side and stay inside the strip.
constexpr int kTabRowInset = 2;
// The page area's frame starts this far below the strip's top.
constexpr int kPageAreaTop = 19;

namespace StripColours {
constexpr Rgb background {240, 240, 240};
constexpr Rgb frame {192, 192, 192};
constexpr Rgb tab {240, 240, 240};
constexpr Rgb currentTab {240, 255, 240};
constexpr Rgb closeMark {227, 23, 13};
} // namespace StripColours

// The colours of the rows of a tab's vertical gradient, from its top row down: from white to
// the given colour at the middle row and back toward white, in 8.8 fixed point as the strip has
// always drawn it (a height of 0 or 1 gives no rows).
std::vector<Rgb> TabGradientRows(int height, Rgb colour);

// The close box of the current tab: a 13 x 13 square around its close mark.
EdgeRect CloseBox(const EdgeRect &itemRect);

// The six strokes of the close mark on a tab whose item rectangle has right edge R and top T;
// each runs from `from` up to, but not including, `to`.
struct MarkLine
{
    QPoint from, to;
};
std::array<MarkLine, 6> CloseMarkLines(int right, int top);

// The pixels of a line from its first point up to, but not including, its second.
std::vector<QPoint> LinePixels(const MarkLine &line);

// The rectangle a tab's caption is centred in: room for the picture on the left, and on the
// current tab for the close mark on the right.
EdgeRect CaptionRect(const EdgeRect &itemRect, bool current);

// Where a tab's picture of the given height goes.
QPoint PicturePosition(const EdgeRect &itemRect, bool current, int pictureHeight);
