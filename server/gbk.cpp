// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "gbk.h"

#include "text.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace quelvar::server {

namespace {

// Converts UTF-8 to GBK with one iconv handle per thread, opened on that thread's first call and
// closed when it ends. The loop grows the output when it is full and writes "?" for what GBK
// lacks.
struct Converter
{
    iconv_t cd = iconv_open("GBK", "UTF-8");
    ~Converter()
    {
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};

} // namespace

std::string utf8ToGbk(std::string_view text)
{
    thread_local Converter conv;
    if (conv.cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv has no GBK converter");
    // Puts the reused handle back into its initial state, so nothing carries over from the
    // previous call.
    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    const std::string in = repairUtf8(text); // so that EILSEQ always means "not in GBK"
    std::string out;
    out.resize(in.size() + 16);
    char *src = const_cast<char *>(in.data());
    std::size_t srcLeft = in.size();
    std::size_t used = 0;
    while (srcLeft > 0) {
        char *dst = out.data() + used;
        std::size_t dstLeft = out.size() - used;
        const std::size_t rc = iconv(conv.cd, &src, &srcLeft, &dst, &dstLeft);
        // Taken before looking at `rc`, because a failed call may already have written output and
        // advanced `src`.
        used = out.size() - dstLeft;
        if (rc != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else {
            // Not representable (or cut short): one "?" for the whole character, then go on.
            std::size_t skip = 1;
            // Skips the continuation bytes (10xxxxxx), so a four-byte emoji becomes one "?", not
            // four.
            while (skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80)
                ++skip;
            src += skip;
            srcLeft -= skip;
            if (used == out.size())
                out.resize(out.size() * 2);
            out[used++] = '?';
        }
    }
    out.resize(used);
    return out;
}

} // namespace quelvar::server
