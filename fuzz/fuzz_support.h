// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// A property every input must keep. A broken one aborts, which libFuzzer reports as a crash
// with the input saved; the message says which property it was.
#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #cond);                           \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace fuzz {

// The input and one terminating zero, exactly that long on the heap, so that a read past the
// terminator is caught. A zero inside the input ends the text there, as it ends a fetched body.
class ZeroTerminated
{
public:
    ZeroTerminated(const uint8_t *data, size_t size)
        : m_bytes(new char[size + 1])
    {
        if (size)
            std::memcpy(m_bytes.get(), data, size);
        m_bytes[size] = 0;
    }
    const char *get() const { return m_bytes.get(); }

private:
    std::unique_ptr<char[]> m_bytes;
};

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// Inputs of several values are lines of UTF-8: the seeds stay readable and the mutations of
// one value leave the others in place. Missing lines read as empty.
inline QList<QString> Lines(const uint8_t *data, size_t size, int count)
{
    const QByteArray bytes = Bytes(data, size);
    QList<QString> out;
    qsizetype from = 0;
    for (int i = 0; i < count; ++i) {
        if (from > bytes.size()) {
            out.append(QString());
            continue;
        }
        qsizetype end = i + 1 == count ? -1 : bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        out.append(QString::fromUtf8(bytes.constData() + from, end - from));
        from = end + 1;
    }
    return out;
}

} // namespace fuzz
