// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelvar::server {

struct Rgb
{
    std::uint8_t r, g, b;
};

// A goods picture: a tile in the goods' own colour with a lighter square inside, the same
// bytes for the same id and size every time.
std::string goodsPicturePng(std::int64_t goodsId, int width, int height);

// An indexed picture as GIF: `pixels` holds width*height indexes into `palette` (at most 4).
std::string makeGif(int width, int height, const std::vector<Rgb> &palette, const std::vector<std::uint8_t> &pixels);

std::string creditIconGif(int level); // level 1..20: 1–5 hearts, diamonds, crowns, golden crowns
std::string onlineStatusGif(bool online);
std::string transparentPixelGif();

} // namespace quelvar::server
