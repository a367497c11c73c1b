// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/tab_strip_geometry.h"

#include <cstdlib>

// Works out, in whole pixels and without painting, the gradient rows, close mark, caption and
// picture places of a tab. The functions keep no state: each takes a rectangle, edge or line and
// returns the result, so drawing and hit tests can share the same numbers.
std::vector<Rgb> TabGradientRows(int height, Rgb colour)
{
    std::vector<Rgb> rows;
    const int half = height / 2;
    if (half <= 0)
        return rows;
    // Signed steps, truncated toward zero, applied to accumulators that start at white.
    const int step[3]
        = {(colour.red - 255) * 256 / half, (colour.green - 255) * 256 / half, (colour.blue - 255) * 256 / half};
    int acc[3] = {255 * 256, 255 * 256, 255 * 256};
    rows.reserve(static_cast<size_t>(height));
    for (int y = 0; y < half; ++y) {
        rows.push_back({acc[0] / 256, acc[1] / 256, acc[2] / 256});
        for (int k = 0; k < 3; ++k)
            acc[k] += step[k];
    }
    // The step now runs backwards. At height 20 toward 240 it is -384, so row 1 is 253, row 10
    // reaches 240 and row 19 is back at 253.
    for (int y = half; y < height; ++y) {
        rows.push_back({acc[0] / 256, acc[1] / 256, acc[2] / 256});
        for (int k = 0; k < 3; ++k)
            acc[k] -= step[k];
    }
    return rows;
}

EdgeRect CloseBox(const EdgeRect &r)
{
    return {r.right - 14, r.top + 1, r.right - 1, r.top + 14};
}

std::array<MarkLine, 6> CloseMarkLines(int R, int T)
{
    return {{
        {{R - 9, T + 5}, {R - 4, T + 10}},
        {{R - 10, T + 5}, {R - 4, T + 11}},
        {{R - 10, T + 6}, {R - 5, T + 11}},
        {{R - 6, T + 5}, {R - 11, T + 10}},
        {{R - 5, T + 5}, {R - 11, T + 11}},
        {{R - 5, T + 6}, {R - 10, T + 11}},
    }};
}

std::vector<QPoint> LinePixels(const MarkLine &line)
{
    // Bresenham from the first point; the second point itself is never drawn.
    std::vector<QPoint> pixels;
    int x = line.from.x(), y = line.from.y();
    const int dx = std::abs(line.to.x() - x), dy = -std::abs(line.to.y() - y);
    const int sx = x < line.to.x() ? 1 : -1, sy = y < line.to.y() ? 1 : -1;
    // dy is negative, so err balances both axes. Equal ends give no pixels.
    int err = dx + dy;
    while (x != line.to.x() || y != line.to.y()) {
        pixels.emplace_back(x, y);
        // Taken once, before either change, so that a diagonal step moves x and y in the same
        // pass.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return pixels;
}

EdgeRect CaptionRect(const EdgeRect &itemRect, bool current)
{
    EdgeRect r = itemRect;
    if (current)
        r.right -= 10;
    r.left += 20;
    r.top += 2;
    return r;
}

QPoint PicturePosition(const EdgeRect &r, bool current, int pictureHeight)
{
    const int x = r.left + (current ? 2 : 4);
    // A 16 pixel picture on a 20 pixel tab starts at top + 10 - 8, 2 pixels down.
    const int y = (r.bottom - r.top) / 2 + r.top - pictureHeight / 2;
    return {x, y};
}
