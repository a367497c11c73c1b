// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "net/request_text.h"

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
    // Every unit comes from at least one byte: the conversion always moves forward.
    if (static_cast<size_t>(wide.size()) > strlen(text.get()))
        __builtin_trap();
    return 0;
}
