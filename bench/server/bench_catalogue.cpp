// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
// The catalogue searches behind the listing pages and the Paipai answer, on the full demo
// catalogue, without HTTP: what one request costs in the database.
#include "demo_catalogue.h"
#include "requests.h"
#include "sqlite_catalogue.h"
#include "text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace quelvar::server;

namespace {

// The catalogue is built on the first call and kept until the process ends, so all benchmarks here
// search the same database and the build is paid for once.
SqliteCatalogue &demo()
{
    static std::unique_ptr<SqliteCatalogue> catalogue = [] {
        // A writable array, since mkdtemp replaces the six X's in place; each run gets a directory
        // of its own.
        char dir[] = "/tmp/quelvar-bench-XXXXXX";
        const std::string path = std::string(mkdtemp(dir)) + "/catalogue.sqlite";
        std::string error;
        if (!buildDemoCatalogue(path, DemoSize::Full, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return std::make_unique<SqliteCatalogue>(path);
    }();
    return *catalogue;
}

// Parsing the query and fetching the catalogue stay ahead of the loop: the first demo() call
// builds the whole database, which would otherwise swamp the search times.
void runListing(benchmark::State &state, const char *query, bool paipai)
{
    const RawQuery raw = RawQuery::parse(query);
    const auto q = paipai ? parsePaipaiSearch(raw, nullptr) : parseTaobaoListing(raw, nullptr);
    SqliteCatalogue &cat = demo();
    std::int64_t total = 0;
    for (auto _ : state) {
        // The page lives for one turn, so freeing its items is timed along with the search.
        const GoodsPage page = cat.search(*q);
        // Carried out of the loop because the page is gone after its turn; the last turn's value
        // is reported.
        total = page.total;
        benchmark::DoNotOptimize(page.items.data());
    }
    state.counters["total"] = static_cast<double>(total);
}

void BM_ListingAllGoods(benchmark::State &s)
{
    runListing(s, "cid=0&sort=commissionVolume_desc&page_no=1", false);
}
void BM_ListingCategory(benchmark::State &s)
{
    // Differs from BM_ListingAllGoods in cid alone, so the two times compare directly.
    runListing(s, "cid=16&sort=commissionVolume_desc&page_no=1", false);
}
void BM_ListingDeepPage(benchmark::State &s)
{
    // Sort order changes here as well as the page number, so a difference from BM_ListingAllGoods
    // is not down to depth alone.
    runListing(s, "cid=0&sort=price_asc&page_no=300", false);
}
void BM_ListingKeyword3(benchmark::State &s)
{
    runListing(s, "cid=0&sort=price_asc&keyword=%E8%BF%9E%E8%A1%A3%E8%A3%99&area=%E6%B1%9F%E8%8B%8F,%E6%B5%99%E6%B1%9F",
               false);
}
void BM_ListingKeyword2(benchmark::State &s)
{
    runListing(s, "cid=0&sort=credit_desc&keyword=T%E6%81%A4", false);
}
void BM_ListingFlagsAndPrice(benchmark::State &s)
{
    runListing(s, "cid=0&auto_send=true&is_guarantee=true&start_price=10&end_price=300&start_credit=1diamond", false);
}
void BM_PaipaiAllGoods(benchmark::State &s)
{
    // Paipai queries use their own parameter names, hence true to pick the matching parser.
    runListing(s, "sClassid=0&OrderStyle=80&KeyWord=%E7%89%B9%E4%BB%B7&PageNum=1", true);
}
void BM_PaipaiCategory(benchmark::State &s)
{
    runListing(s, "sClassid=3100&OrderStyle=24&PageNum=1", true);
}

void BM_CategoryChildren(benchmark::State &state)
{
    // Taken before the loop for the same reason as in runListing: under a filter this may be the
    // first benchmark to run.
    SqliteCatalogue &cat = demo();
    for (auto _ : state)
        benchmark::DoNotOptimize(cat.children(Marketplace::Taobao, "0"));
}

} // namespace

BENCHMARK(BM_ListingAllGoods);
BENCHMARK(BM_ListingCategory);
BENCHMARK(BM_ListingDeepPage);
BENCHMARK(BM_ListingKeyword3);
BENCHMARK(BM_ListingKeyword2);
BENCHMARK(BM_ListingFlagsAndPrice);
BENCHMARK(BM_PaipaiAllGoods);
BENCHMARK(BM_PaipaiCategory);
BENCHMARK(BM_CategoryChildren);
BENCHMARK_MAIN();
