// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The text conversions of outside input on 1 MB, each against its limit on the same bytes:
// Utf8ToText (Qt) against memcpy and iconv (UTF-8 to UTF-16), the GBK codec (iconv, with its
// replacements) both ways against a bare iconv call.
// Two texts: a category answer (markup, ids, Chinese names) and plain Chinese prose.
#include "text/utf8.h"
#include "text/gbk.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <iconv.h>

#include <cstring>
#include <vector>

namespace {

constexpr qsizetype kSize = 1 << 20;

// About 1 MB of UTF-8 shaped like a category answer.
QByteArray answerUtf8()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><itemcats_get_response><item_cats>";
    for (int i = 0; xml.size() < kSize; ++i) {
        xml += "<item_cat><cid>5001" + QByteArray::number(i) + "</cid><is_parent>" + (i % 3 ? "true" : "false")
            + "</is_parent><name>" + QString::fromUtf16(u"女装/女士精品 第").toUtf8() + QByteArray::number(i)
            + QString::fromUtf16(u"类").toUtf8() + "</name></item_cat>";
    }
    xml.truncate(kSize);
    // Not cut inside a character: back to the last ASCII byte.
    while (quint8(xml.back()) >= 0x80)
        xml.chop(1);
    return xml;
}

// About 1 MB of UTF-8 that is nearly all Chinese.
QByteArray proseUtf8()
{
    const QByteArray line = QString::fromUtf16(u"连衣裙女夏季新款韩版修身显瘦中长款雪纺裙子，浙江杭州发货。").toUtf8();
    QByteArray out;
    while (out.size() + line.size() <= kSize)
        out += line;
    return out;
}

const QByteArray &utf8(int which)
{
    static const QByteArray texts[2] = {answerUtf8(), proseUtf8()};
    return texts[which];
}

size_t iconvAll(iconv_t cd, const char *in, size_t inSize, char *out, size_t outSize);

// The GBK form of a text, made by iconv so that the input does not depend on the codec measured.
QByteArray toGbk(const QByteArray &utf8Text)
{
    QByteArray out(utf8Text.size() * 2, Qt::Uninitialized);
    iconv_t cd = iconv_open("CP936", "UTF-8");
    out.resize(qsizetype(iconvAll(cd, utf8Text.constData(), size_t(utf8Text.size()), out.data(), size_t(out.size()))));
    iconv_close(cd);
    return out;
}

const QByteArray &gbk(int which)
{
    static const QByteArray texts[2] = {toGbk(utf8(0)), toGbk(utf8(1))};
    return texts[which];
}

const QString &wide(int which)
{
    static const QString texts[2] = {QString::fromUtf8(utf8(0)), QString::fromUtf8(utf8(1))};
    return texts[which];
}

void label(benchmark::State &state, qsizetype bytes)
{
    state.SetLabel(state.range(0) == 0 ? "answer" : "prose");
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// One whole conversion with iconv into a buffer of the given size.
size_t iconvAll(iconv_t cd, const char *in, size_t inSize, char *out, size_t outSize)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *ip = const_cast<char *>(in);
    char *op = out;
    size_t il = inSize, ol = outSize;
    iconv(cd, &ip, &il, &op, &ol);
    return size_t(op - out);
}

void BM_Utf8ToText(benchmark::State &state)
{
    const QByteArray &in = utf8(int(state.range(0)));
    for (auto _ : state) {
        QString text = Utf8ToText(in.constData());
        benchmark::DoNotOptimize(text.data());
    }
    label(state, in.size());
}

void BM_Utf8Memcpy(benchmark::State &state)
{
    const QByteArray &in = utf8(int(state.range(0)));
    std::vector<char> out(size_t(in.size()));
    for (auto _ : state) {
        std::memcpy(out.data(), in.constData(), size_t(in.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    label(state, in.size());
}

void BM_Utf8IconvToUtf16(benchmark::State &state)
{
    const QByteArray &in = utf8(int(state.range(0)));
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    std::vector<char> out(size_t(in.size()) * 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(iconvAll(cd, in.constData(), size_t(in.size()), out.data(), out.size()));
    iconv_close(cd);
    label(state, in.size());
}

void BM_GbkToText(benchmark::State &state)
{
    const QByteArray &in = gbk(int(state.range(0)));
    for (auto _ : state) {
        QString text = GbkToText(in);
        benchmark::DoNotOptimize(text.data());
    }
    label(state, in.size());
}

void BM_GbkIconvToUtf16(benchmark::State &state)
{
    const QByteArray &in = gbk(int(state.range(0)));
    iconv_t cd = iconv_open("UTF-16LE", "CP936");
    std::vector<char> out(size_t(in.size()) * 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(iconvAll(cd, in.constData(), size_t(in.size()), out.data(), out.size()));
    iconv_close(cd);
    label(state, in.size());
}

void BM_GbkIconvToUtf8(benchmark::State &state)
{
    const QByteArray &in = gbk(int(state.range(0)));
    iconv_t cd = iconv_open("UTF-8", "CP936");
    std::vector<char> out(size_t(in.size()) * 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(iconvAll(cd, in.constData(), size_t(in.size()), out.data(), out.size()));
    iconv_close(cd);
    label(state, in.size());
}

void BM_TextToGbk(benchmark::State &state)
{
    const QString &in = wide(int(state.range(0)));
    const qsizetype narrow = gbk(int(state.range(0))).size();
    for (auto _ : state) {
        QByteArray bytes = TextToGbk(in);
        benchmark::DoNotOptimize(bytes.data());
    }
    label(state, narrow);
}

void BM_Utf16IconvToGbk(benchmark::State &state)
{
    const QString &in = wide(int(state.range(0)));
    iconv_t cd = iconv_open("CP936", "UTF-16LE");
    std::vector<char> out(size_t(in.size()) * 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            iconvAll(cd, reinterpret_cast<const char *>(in.utf16()), size_t(in.size()) * 2, out.data(), out.size()));
    iconv_close(cd);
    label(state, gbk(int(state.range(0))).size());
}

} // namespace

// Throughput is given in bytes of the narrow side (UTF-8 or GBK) in every case.
BENCHMARK(BM_Utf8ToText)->Arg(0)->Arg(1);
BENCHMARK(BM_Utf8Memcpy)->Arg(0)->Arg(1);
BENCHMARK(BM_Utf8IconvToUtf16)->Arg(0)->Arg(1);
BENCHMARK(BM_GbkToText)->Arg(0)->Arg(1);
BENCHMARK(BM_GbkIconvToUtf16)->Arg(0)->Arg(1);
BENCHMARK(BM_GbkIconvToUtf8)->Arg(0)->Arg(1);
BENCHMARK(BM_TextToGbk)->Arg(0)->Arg(1);
BENCHMARK(BM_Utf16IconvToGbk)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
