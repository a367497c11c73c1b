// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// A Paipai answer of 39 records, from its GBK bytes to the composed result page, against
// parsing the same bytes with pugixml alone (no decoding, no reading, no rendering).
#include "listings/result_page.h"
#include "paipai_answer.h"
#include "text/gbk.h"
#include "text/xml_cursor.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace {
const QByteArray &answer()
{
    static const QByteArray bytes = PaipaiAnswer::gbk(39);
    return bytes;
}

void BM_ComposedPageFromAnswer(benchmark::State &state)
{
    const ResultPageSettings settings = ResultPageSettings::fromBuild();
    for (auto _ : state) {
        QByteArray page = PaipaiResultPage(answer(), settings);
        benchmark::DoNotOptimize(page.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * answer().size());
}
BENCHMARK(BM_ComposedPageFromAnswer);

void BM_PugixmlParseOnly(benchmark::State &state)
{
    for (auto _ : state) {
        pugi::xml_document doc;
        // As pugixml is called by default: it ignores the GBK declaration and takes the bytes as
        // they are, so this is parsing without any conversion.
        const pugi::xml_parse_result r = doc.load_buffer(answer().constData(), size_t(answer().size()));
        benchmark::DoNotOptimize(r.status);
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * answer().size());
}
BENCHMARK(BM_PugixmlParseOnly);
// The stages of the way, to see where its time goes.
void BM_StageDecode(benchmark::State &state)
{
    for (auto _ : state) {
        QString text = GbkToText(answer());
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_StageDecode);

void BM_StageRead(benchmark::State &state)
{
    const QString text = GbkToText(answer());
    for (auto _ : state) {
        QList<PaipaiItem> items = ReadPaipaiItems(text);
        benchmark::DoNotOptimize(items.data());
    }
}
BENCHMARK(BM_StageRead);

void BM_StageLoadOnly(benchmark::State &state)
{
    const QString text = GbkToText(answer());
    for (auto _ : state) {
        XmlCursor xml;
        benchmark::DoNotOptimize(xml.load(QStringView(text)));
    }
}
BENCHMARK(BM_StageLoadOnly);

void BM_StageRender(benchmark::State &state)
{
    const QList<PaipaiItem> items = ReadPaipaiItems(GbkToText(answer()));
    const ResultPageSettings settings = ResultPageSettings::fromBuild();
    for (auto _ : state) {
        QString content;
        for (const PaipaiItem &item : items)
            content += RenderItem(item, settings);
        benchmark::DoNotOptimize(content.data());
    }
}
BENCHMARK(BM_StageRender);

void BM_StageCompose(benchmark::State &state)
{
    const ResultPageSettings settings = ResultPageSettings::fromBuild();
    QString content;
    for (const PaipaiItem &item : ReadPaipaiItems(GbkToText(answer())))
        content += RenderItem(item, settings);
    for (auto _ : state) {
        QByteArray page = ComposeResultPage(content, settings);
        benchmark::DoNotOptimize(page.data());
    }
}
BENCHMARK(BM_StageCompose);
} // namespace

BENCHMARK_MAIN();
