// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "text/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Exactly the input and its terminator on the heap: any read past the zero is caught.
    std::unique_ptr<char[]> text(new char[size + 1]);
    memcpy(text.get(), data, size);
    text[size] = 0;
    const QString wide = Utf8ToText(text.get());
    // Every unit comes from at least one byte: the conversion always moves forward, and what it
    // gives is whole text.
    if (static_cast<size_t>(wide.size()) > strlen(text.get()) || !wide.isValidUtf16())
        __builtin_trap();
    return 0;
}
