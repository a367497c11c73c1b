// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "images.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace quelvar::server {

namespace {

// Builds small pictures in memory and returns their file bytes as a string: a PNG tile for a goods
// id, GIF icons for credit level and online status. The PNG path fills raw RGB rows, deflates them
// with zlib and wraps them in chunks whose numbers are big-endian. The icon functions only draw
// colour indexes into a pixel vector, row by row, and leave the encoding to makeGif, which writes
// its numbers little-endian. They share one convention: index 3 is transparent, so a canvas starts
// filled with 3.
void put32(std::string &out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// The length field counts the data alone, while the CRC covers type and data, hence the joined
// body. `type` needs four characters; empty data, as for IEND, gives length 0 and a CRC over the
// type only.
void pngChunk(std::string &out, const char *type, const std::string &data)
{
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    put32(out,
          static_cast<std::uint32_t>(
              crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()))));
}

// Each channel takes seven bits of the hash, so it lies between 60 and 187. The arithmetic is
// unsigned: a negative id wraps around instead of overflowing.
Rgb colourOf(std::int64_t id)
{
    std::uint64_t h = static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    // Mid-tone colours: never too dark for the lighter square to show.
    return {static_cast<std::uint8_t>(60 + (h & 0x7F)), static_cast<std::uint8_t>(60 + ((h >> 8) & 0x7F)),
            static_cast<std::uint8_t>(60 + ((h >> 16) & 0x7F))};
}

void put16le(std::string &out, int v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

} // namespace

std::string goodsPicturePng(std::int64_t goodsId, int width, int height)
{
    const Rgb base = colourOf(goodsId);
    // Halfway from the base colour to white: a channel of 60 becomes 60 + 97 = 157, one of 187
    // becomes 221.
    const Rgb light = {static_cast<std::uint8_t>(base.r + (255 - base.r) / 2),
                       static_cast<std::uint8_t>(base.g + (255 - base.g) / 2),
                       static_cast<std::uint8_t>(base.b + (255 - base.b) / 2)};
    std::string raw;
    raw.reserve(static_cast<std::size_t>((width * 3 + 1) * height));
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0'); // filter type "none"
        for (int x = 0; x < width; ++x) {
            // The margin is a quarter of each side, rounded down: with a width of 10 the columns 2
            // to 7 are light.
            const bool inner = x >= width / 4 && x < width - width / 4 && y >= height / 4 && y < height - height / 4;
            const Rgb &c = inner ? light : base;
            raw.push_back(static_cast<char>(c.r));
            raw.push_back(static_cast<char>(c.g));
            raw.push_back(static_cast<char>(c.b));
        }
    }
    // Goes in as the buffer's capacity and comes out as the length really used, which is why the
    // string is cut afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(raw.data()),
                  static_cast<uLong>(raw.size()), 6)
        != Z_OK)
        throw std::runtime_error("zlib failed");
    packed.resize(packedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put32(ihdr, static_cast<std::uint32_t>(width));
    put32(ihdr, static_cast<std::uint32_t>(height));
    // The length is passed because the literal holds zero bytes, at which a plain C string would
    // end.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, truecolour, deflate, no interlace
    pngChunk(png, "IHDR", ihdr);
    pngChunk(png, "IDAT", packed);
    pngChunk(png, "IEND", std::string());
    return png;
}

std::string makeGif(int width, int height, const std::vector<Rgb> &palette, const std::vector<std::uint8_t> &pixels)
{
    std::string gif = "GIF89a";
    put16le(gif, width);
    put16le(gif, height);
    gif.push_back(static_cast<char>(0xF1)); // global colour table of 4 entries
    gif.push_back('\0');
    gif.push_back('\0');
    // The header byte above promises exactly four entries, so a short palette is filled up with
    // black and a longer one is cut.
    for (std::size_t i = 0; i < 4; ++i) {
        const Rgb c = i < palette.size() ? palette[i] : Rgb {0, 0, 0};
        gif.push_back(static_cast<char>(c.r));
        gif.push_back(static_cast<char>(c.g));
        gif.push_back(static_cast<char>(c.b));
    }
    // Graphic control extension: index 3 is transparent.
    gif += std::string("\x21\xF9\x04\x01\x00\x00\x03\x00", 8);
    gif.push_back(',');
    put16le(gif, 0);
    put16le(gif, 0);
    put16le(gif, width);
    put16le(gif, height);
    gif.push_back('\0');

    // LZW without compression: with a minimum code size of 2 the codes stay 3 bits wide as long
    // as a clear code follows every second pixel, so no code table needs to be kept.
    const int minCodeSize = 2;
    const unsigned clear = 4, end = 5;
    std::string data;
    std::uint32_t acc = 0;
    int bits = 0;
    // Packs 3-bit codes from the lowest bit up. A single pixel of 3 gives the codes 4, 3, 5, or 4
    // + 24 + 320 = 348 in nine bits: byte 0x5C goes out here, and the remaining bit is flushed
    // after the loop as 0x01.
    auto emit = [&](unsigned code) {
        acc |= code << bits;
        bits += 3;
        while (bits >= 8) {
            data.push_back(static_cast<char>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (i % 2 == 0)
            emit(clear);
        // The mask keeps a stray pixel value from turning into the clear or end code.
        emit(pixels[i] & 3u);
    }
    emit(end);
    if (bits > 0)
        data.push_back(static_cast<char>(acc & 0xFF));

    gif.push_back(static_cast<char>(minCodeSize));
    // Each block starts with its length in one byte, so 600 bytes leave as 255, 255 and 90; the
    // zero after the loop ends the list.
    for (std::size_t pos = 0; pos < data.size(); pos += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - pos);
        gif.push_back(static_cast<char>(n));
        gif.append(data, pos, n);
    }
    gif.push_back('\0');
    gif.push_back(';');
    return gif;
}

std::string creditIconGif(int level)
{
    // One 12x12 mark per step within the group, in the group's colour.
    static const Rgb groupColours[4] = {{230, 40, 40}, {40, 110, 230}, {150, 60, 200}, {235, 175, 20}};
    // Level 7 gives group 1 and 2 marks, so a picture 28 pixels wide. The level must stay within 1
    // to 20, as the group indexes the four colours unchecked.
    const int group = (level - 1) / 5;
    const int marks = (level - 1) % 5 + 1;
    const int width = 14 * marks, height = 14;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width * height), 3);
    for (int m = 0; m < marks; ++m)
        for (int y = 1; y < 13; ++y)
            for (int x = 1; x < 13; ++x) {
                // A diamond shape: |dx| + |dy| within the half size.
                const int dx = x < 7 ? 6 - x : x - 7, dy = y < 7 ? 6 - y : y - 7;
                // The two middle rows and columns both count as distance 0, which keeps the
                // even-sized mark symmetric. A sum of 6 is the outline, less is the fill, and the
                // corners stay transparent.
                if (dx + dy <= 6)
                    px[static_cast<std::size_t>(y * width + m * 14 + x)] = dx + dy == 6 ? 1 : 0;
            }
    return makeGif(width, height, {groupColours[group], {80, 80, 80}, {255, 255, 255}, {255, 255, 255}}, px);
}

std::string onlineStatusGif(bool online)
{
    std::vector<std::uint8_t> px(16 * 16, 3);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Doubled coordinates put the centre, 7.5, on a whole number. The limits 196 and 144
            // are then 14 and 12 squared: a disc of radius 7 whose outer pixel is the outline.
            const int dx = 2 * x - 15, dy = 2 * y - 15;
            const int d = dx * dx + dy * dy;
            if (d <= 196)
                px[static_cast<std::size_t>(y * 16 + x)] = d > 144 ? 1 : 0;
        }
    const Rgb face = online ? Rgb {40, 180, 60} : Rgb {160, 160, 160};
    return makeGif(16, 16, {face, {60, 60, 60}, {255, 255, 255}, {255, 255, 255}}, px);
}

std::string transparentPixelGif()
{
    return makeGif(1, 1, {{0, 0, 0}}, {3});
}

} // namespace quelvar::server
