// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// A category answer from its bytes to tree items, against the floor under it: the same bytes
// parsed by pugixml alone plus the same number of bare items inserted in one go. A figure, with
// no goal: what a user sees of it is the window's longest stall (bench/stall).
// Run with QT_QPA_PLATFORM=offscreen.
#include "categories/category_answer.h"
#include "categories/category_icons.h"
#include "categories/insert_category_nodes.h"
#include "categories/my_tree_ctrl.h"
#include "text/utf8.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <memory>

namespace {

// An answer of n top-level categories as the server sends it: UTF-8, then the two zero bytes
// that the fetch appends.
QByteArray makeAnswer(int n)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><itemcats_get_response><item_cats>";
    for (int i = 0; i < n; ++i) {
        const QString cid
            = CategoryIconCids[size_t(i % int(CategoryIconCids.size()))].toString() + QString::number(i % 7);
        xml += "<item_cat><cid>" + cid.toUtf8() + "</cid><is_parent>" + (i % 3 ? "true" : "false")
            + "</is_parent><name>" + QString::fromUtf16(u"女装/女士精品 第").toUtf8() + QByteArray::number(i)
            + QString::fromUtf16(u"类").toUtf8() + "</name><parent_cid>0</parent_cid></item_cat>";
    }
    xml += "</item_cats></itemcats_get_response>";
    xml.append('\0').append('\0');
    return xml;
}

QList<QIcon> pictures()
{
    QList<QIcon> out;
    for (int i = 0; i < 83; ++i) {
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 4, 200, 200));
        out << QIcon(QPixmap::fromImage(img));
    }
    return out;
}

void BM_AnswerToTreeItems(benchmark::State &state)
{
    const QByteArray answer = makeAnswer(int(state.range(0)));
    const QList<QIcon> images = pictures();
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<CMyTreeCtrl>();
        tree->setImages(images);
        state.ResumeTiming();
        InsertCategoryNodes(answer.constData(), tree.get(), nullptr);
        // A large answer goes in over several turns of the event loop.
        while (tree->topLevelItemCount() < state.range(0))
            QCoreApplication::processEvents();
        benchmark::DoNotOptimize(tree->topLevelItemCount());
        state.PauseTiming();
        if (tree->topLevelItemCount() != state.range(0))
            state.SkipWithError("categories lost");
        tree.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * answer.size());
}

void BM_PugixmlPlusBareItems(benchmark::State &state)
{
    const QByteArray answer = makeAnswer(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<CMyTreeCtrl>();
        state.ResumeTiming();
        pugi::xml_document doc;
        doc.load_buffer(answer.constData(), size_t(answer.size() - 2), pugi::parse_default, pugi::encoding_utf8);
        int n = 0;
        for (pugi::xml_node c : doc.child("itemcats_get_response").child("item_cats").children("item_cat")) {
            benchmark::DoNotOptimize(c);
            ++n;
        }
        QList<QTreeWidgetItem *> items;
        items.reserve(n);
        for (int i = 0; i < n; ++i)
            items.append(new QTreeWidgetItem());
        tree->addTopLevelItems(items);
        benchmark::DoNotOptimize(tree->topLevelItemCount());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * answer.size());
}

// The pieces of our path, to see where its time goes.
void BM_ReadAnswerOnly(benchmark::State &state)
{
    const QByteArray answer = makeAnswer(int(state.range(0)));
    for (auto _ : state) {
        std::vector<CategoryEntry> entries = ReadCategoryAnswer(answer.constData());
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetBytesProcessed(state.iterations() * answer.size());
}

void BM_PugixmlParseOnly(benchmark::State &state)
{
    const QByteArray answer = makeAnswer(int(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(
            doc.load_buffer(answer.constData(), size_t(answer.size() - 2), pugi::parse_default, pugi::encoding_utf8)
                .status);
    }
    state.SetBytesProcessed(state.iterations() * answer.size());
}

void BM_Utf8ToTextOnly(benchmark::State &state)
{
    const QByteArray answer = makeAnswer(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Utf8ToText(answer.constData()));
    state.SetBytesProcessed(state.iterations() * answer.size());
}

} // namespace

BENCHMARK(BM_AnswerToTreeItems)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlPlusBareItems)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAnswerOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParseOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToTextOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
