// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The window thread never waits: the main window's event loop is watched by a 1 ms timer while
// 50 category fetches and 20 Paipai fetches run at once against a slow server (each answer held
// back, then sent in small pieces with pauses). The longest gap between two ticks is the
// longest stall; every answer is handled by the window's own handlers (categories inserted into
// the tree, Paipai pages composed and written into their tabs). The 20 Paipai tabs are made
// before the watch starts: the creation of a browser is measured on its own.
//
// Then one large category answer (150,000 categories, which fits a 16 MB answer, and 1,000,000),
// for the top level and under an open category, two ways side by side in fresh trees where the
// window's tree lies: read and inserted in one go on the window thread, as the answer's turn did
// before, against read on a worker and inserted a slice a turn as the program does now.
//
//   bench_stall [--engine-flags=...] [--trace]
#include "app/qvr_dlg.h"
#include "browser/listing_tab.h"
#include "browser/listing_tabs.h"
#include "categories/category_answer.h"
#include "categories/category_icons.h"
#include "categories/category_item.h"
#include "categories/insert_category_entries.h"
#include "categories/category_panel.h"
#include "categories/my_tree_ctrl.h"
#include "listings/listing_actions.h"
#include "browser/browser_setup.h"
#include "browser/explorer.h"
#include "categories/my_tree_ctrl.h"
#include "listings/result_page.h"
#include "loopback_server.h"
#include "net/request_paths.h"
#include "net/request_text.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"
#include "paipai_answer.h"
#include "probe_common.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <curl/curl.h>

#include <QPushButton>
#include <QTabBar>
#include <QWebEngineSettings>

#include <algorithm>
#include <atomic>
#include <map>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {
constexpr int kCategoryFetches = 50;
constexpr int kPaipaiFetches = 20;
constexpr int kChildrenPerAnswer = 40;
constexpr int kBigAnswer = 10000; // categories in the one big answer
constexpr int kSearchRounds = 7; // presses of the Paipai search, and as many bare pages

// The slow server holds its answers back; for the timed search it answers at once, as a
// server nearby does, so that what is measured is the program.
std::atomic<bool> g_slowServer {true};

QByteArray categoryAnswer(const QByteArray &parent, int count)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><itemcats_get_response><item_cats>";
    for (int i = 0; i < count; ++i)
        xml += "<item_cat><cid>" + parent + QByteArray::number(100 + i) + "</cid><is_parent>true</is_parent><name>"
            + QString::fromUtf16(u"分类").toUtf8() + parent + "-" + QByteArray::number(i) + "</name></item_cat>";
    return xml + "</item_cats></itemcats_get_response>";
}

// A large answer's bytes as the fetch hands them over: UTF-8 and two zero bytes.
QByteArray bigAnswer(int count)
{
    QByteArray xml = categoryAnswer("big", count);
    return xml.append('\0').append('\0');
}

// Resident memory of this process in MB, now (VmRSS) or at its peak (VmHWM); writing "5" to
// clear_refs starts the peak afresh.
long residentMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}
void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The answer's turn as it was: read and inserted at once on the window thread.
void insertInOneGo(const QByteArray &bytes, CMyTreeCtrl *tree, QTreeWidgetItem *parentItem)
{
    std::vector<CategoryEntry> entries = ReadCategoryAnswer(bytes.constData());
    QList<QTreeWidgetItem *> items;
    items.reserve(qsizetype(entries.size()));
    for (CategoryEntry &entry : entries) {
        CategoryNode node {entry.isParent, 1, std::move(entry.cid), 0};
        node.iconIndex = parentItem ? 0 : TopLevelIconIndex(node.cid);
        auto *item = new CategoryItem(entry.name, std::move(node));
        tree->decorateItem(item);
        items.append(item);
    }
    if (parentItem) {
        parentItem->addChildren(items);
        parentItem->setExpanded(true);
    } else {
        tree->addTopLevelItems(items);
    }
}

LoopbackServer::Response answer(const LoopbackServer::Request &req)
{
    LoopbackServer::Response r;
    const QByteArray &t = req.target;
    if (t.startsWith("/taobao/version.php")) {
        const QString v = QStringLiteral("qvrver=1.0.2");
        r.contentType = "text/plain";
        r.body = QByteArray(reinterpret_cast<const char *>(v.utf16()), v.size() * 2);
    } else if (t.startsWith("/taobao/tbk_items.php")) {
        r.body = "<html><head><title>1/40</title></head><body>listing</body></html>";
    } else if (t.startsWith("/taobao/tb_itemcats.php")) {
        const int at = t.indexOf("parent_cid=") + 11;
        const QByteArray parent = t.mid(at, t.indexOf('&', at) - at);
        r.contentType = "text/xml";
        if (parent == "0") {
            r.body = categoryAnswer("", 20);
        } else if (parent == "big") {
            r.body = categoryAnswer("big", kBigAnswer);
        } else {
            // The slow server: the answer waits, then trickles out.
            r.body = categoryAnswer(parent, kChildrenPerAnswer);
            r.delayMs = 300;
            r.chunkSize = 512;
            r.chunkDelayMs = 30;
        }
    } else if (t.startsWith("/xml")) {
        r.contentType = "text/xml";
        // Pictures from this server too (it answers 404 at once): a host that cannot be resolved
        // would keep every page loading for as long as the resolver waits.
        r.body = PaipaiAnswer::gbk(39).replace("http://img.example", "http://" + req.header("Host"));
        if (g_slowServer) {
            r.delayMs = 300;
            r.chunkSize = 1024;
            r.chunkDelayMs = 30;
        }
    } else {
        r.status = 404;
    }
    return r;
}

// With --trace: every event delivery on the window thread that takes longer than 1 ms, so that
// the longest gap of a phase can be told apart into what ran in it.
struct SlowEvent
{
    qint64 endNs;
    qint64 ns;
    QByteArray what;
};
bool g_trace = false;
std::vector<SlowEvent> g_slowEvents;
QElapsedTimer g_clock;

class TracingApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!g_trace || g_depth > 0)
            return QApplication::notify(receiver, event);
        ++g_depth;
        const qint64 start = g_clock.nsecsElapsed();
        const int type = event->type();
        const QByteArray cls = receiver->metaObject()->className();
        const bool r = QApplication::notify(receiver, event);
        const qint64 end = g_clock.nsecsElapsed();
        --g_depth;
        if (end - start > 1000000)
            g_slowEvents.push_back({end, end - start, cls + " event " + QByteArray::number(type)});
        return r;
    }

private:
    int g_depth = 0;
};

struct Gaps
{
    double longestMs = 0;
    double p99Ms = 0;
    int over16 = 0;
    int ticks = 0;
    double spanMs = 0;
};

// Watches the event loop with a 1 ms timer until `done` says so (or the time-out).
Gaps watchLoop(const std::function<void()> &start, const std::function<bool()> &done, int timeoutMs)
{
    std::vector<qint64> ticks;
    ticks.reserve(100000);
    QElapsedTimer &clock = g_clock;
    g_slowEvents.clear();
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, &beat, [&] { ticks.push_back(clock.nsecsElapsed()); });
    beat.start();
    ticks.push_back(clock.nsecsElapsed());
    start();
    ticks.push_back(clock.nsecsElapsed());
    // A plain event loop: QTest's waiting sleeps between its turns, which would be a stall of its own.
    QEventLoop loop;
    QTimer check;
    const qint64 begun = clock.elapsed();
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() - begun > timeoutMs)
            loop.quit();
    });
    check.start(5);
    loop.exec();
    beat.stop();
    Gaps g;
    std::vector<double> gaps;
    for (size_t i = 1; i < ticks.size(); ++i)
        gaps.push_back((ticks[i] - ticks[i - 1]) / 1e6);
    std::sort(gaps.begin(), gaps.end());
    if (g_trace && ticks.size() > 1) {
        size_t at = 1;
        for (size_t i = 1; i < ticks.size(); ++i)
            if (ticks[i] - ticks[i - 1] > ticks[at] - ticks[at - 1])
                at = i;
        std::fprintf(stderr, "longest gap %.1f ms; events over 1 ms in it:\n", (ticks[at] - ticks[at - 1]) / 1e6);
        for (const SlowEvent &e : g_slowEvents)
            if (e.endNs > ticks[at - 1] && e.endNs - e.ns < ticks[at])
                std::fprintf(stderr, "  %6.1f ms  %s\n", e.ns / 1e6, e.what.constData());
        std::map<QByteArray, std::pair<int, double>> byKind;
        for (const SlowEvent &e : g_slowEvents) {
            auto &k = byKind[e.what];
            ++k.first;
            k.second = std::max(k.second, e.ns / 1e6);
        }
        std::fprintf(stderr, "events over 1 ms in the phase:\n");
        for (const auto &[what, k] : byKind)
            std::fprintf(stderr, "  %4d x, longest %6.1f ms  %s\n", k.first, k.second, what.constData());
    }
    if (!gaps.empty()) {
        g.longestMs = gaps.back();
        g.p99Ms = gaps[gaps.size() * 99 / 100];
        g.over16 = int(std::count_if(gaps.begin(), gaps.end(), [](double x) { return x > 1000.0 / 60; }));
    }
    g.ticks = int(ticks.size());
    g.spanMs = (ticks.back() - ticks.front()) / 1e6;
    return g;
}

int childrenOfTopLevel(QTreeWidget *tree)
{
    int n = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        n += tree->topLevelItem(i)->childCount();
    return n;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds from start() until the view shows the listing title of a result page, taken
// when the view says so (a polling wait would see it only when a busy event loop lets it look).
double untilTitle(const std::function<QWebEngineView *()> &start)
{
    QElapsedTimer clock;
    clock.start();
    QWebEngineView *view = start();
    if (!view)
        return -1;
    double ms = -1;
    QEventLoop loop;
    const auto check = [&] {
        if (ms < 0 && view->title() == QLatin1String("1/4000")) {
            ms = clock.nsecsElapsed() / 1e6;
            loop.quit();
        }
    };
    QObject::connect(view, &QWebEngineView::titleChanged, &loop, check);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    check();
    if (ms < 0)
        loop.exec();
    return ms;
}

void print(const char *what, const Gaps &g)
{
    std::printf("%-58s %10.1f %8.1f %8d %8.0f\n", what, g.longestMs, g.p99Ms, g.over16, g.spanMs);
}
} // namespace

int main(int argc, char **argv)
{
    curl_global_init(CURL_GLOBAL_ALL);
    PrepareBrowserEngine();
    g_clock.start();
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args << QByteArray(argv[i]);
    // The program's engine switches unless others are asked for ("--engine-flags=none": defaults).
    BrowserEngineArguments engineArguments(1, argv, probe::engineFlags(args, BrowserEngineFlags()));
    int code = 0;
    {
        TracingApplication app(engineArguments.argc(), engineArguments.argv());
        QApplication::setQuitOnLastWindowClosed(false);
        LoopbackServer server(answer);
        ServerSettings settings(server.host(), server.host(), server.host());
        WorkerHub hub;
        auto dlg = std::make_unique<CQVRDlg>(settings, hub);
        dlg->show();
        CQVRDlg *w = dlg.get();
        CMyTreeCtrl *tree = w->categories().tree(Marketplace::Taobao);
        // Start-up: version answer, first tab, top-level categories.
        if (!QTest::qWaitFor([&] { return tree->topLevelItemCount() >= 20 && w->listingTabs().count() > 0; }, 30000)) {
            std::fprintf(stderr, "the start-up did not finish\n");
            return 1;
        }
        QTest::qWait(1000);
        const QRegularExpression listingTitle(QStringLiteral("^\\d+/\\d+$"));

        // Pressing the Paipai search until the result page's title is on screen, against a bare
        // view of the engine that is shown the same page bytes: both start from a view of
        // their own, with scripts off, rounds alternating, before the other tabs load the engine.
        g_slowServer = false;
        // The marketplace switches on every change of its tab.
        w->categories().marketTabs()->setCurrentIndex(1);
        QPushButton *search = w->control<QPushButton>(ControlId::PaipaiSearch);
        CMyTreeCtrl *paipaiTree = w->categories().tree(Marketplace::Paipai);
        if (!search || !QTest::qWaitFor([&] { return search->isVisible() && paipaiTree->currentItem(); }, 10000)) {
            std::fprintf(stderr, "the Paipai search button did not show\n");
            return 1;
        }
        const QByteArray pageBytes
            = PaipaiResultPage(PaipaiAnswer::gbk(39).replace("http://img.example", "http://" + server.host().toUtf8()),
                               w->listings().resultPageSettings());
        std::vector<double> pressed, bare;
        // The bare views sit in a window of their own, shown before the rounds, as the
        // program's views sit in its window.
        QWidget bareWindow;
        bareWindow.resize(w->size());
        bareWindow.show();
        QTest::qWait(200);
        std::vector<std::unique_ptr<QWebEngineView>> bareViews;
        for (int round = 0; round < kSearchRounds; ++round) {
            pressed.push_back(untilTitle([&]() -> QWebEngineView * {
                QTest::mouseClick(search, Qt::LeftButton);
                ListingTab *tab = w->listingTabs().current();
                return tab ? tab->view() : nullptr;
            }));
            QTest::qWait(200);
            bare.push_back(untilTitle([&]() -> QWebEngineView * {
                auto view = std::make_unique<QWebEngineView>(&bareWindow);
                if (ListingTab *tab = w->listingTabs().current())
                    view->setGeometry(tab->view()->geometry());
                view->page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
                view->show();
                view->setContent(pageBytes, QStringLiteral("text/html;charset=GBK"));
                bareViews.push_back(std::move(view));
                return bareViews.back().get();
            }));
            QTest::qWait(200);
        }
        bareViews.clear();
        const double ours = median(pressed), engine = median(bare);
        std::printf("Paipai search: press of the button to the result page's title on screen, median of %d\n",
                    kSearchRounds);
        std::printf("%-58s %10.1f ms\n", "quelvar, 39 records (fetch, read, write, show)", ours);
        std::printf("%-58s %10.1f ms\n", "bare engine view shown the same page bytes", engine);
        std::printf("Goal: at most 1.1 x the bare engine: %s (%.2f x)\n",
                    ours > 0 && ours <= 1.1 * engine ? "met" : "not met", engine > 0 ? ours / engine : 0.0);
        std::printf("= search.pressed %.1f\n= search.bare %.1f\n\n", ours, engine);
        // Back to the slow server and the Taobao tree for the stall phases.
        g_slowServer = true;
        w->categories().marketTabs()->setCurrentIndex(0);
        QTest::qWait(500);
        std::printf("Window thread: event-loop gaps under a 1 ms timer (a gap is the longest the loop was busy)\n");
        std::printf("%-58s %10s %8s %8s %8s\n", "phase", "longest", "99%", ">16ms", "span");
        std::printf("%-58s %10s %8s %8s %8s\n", "", "(ms)", "(ms)", "(gaps)", "(ms)");
        g_trace = args.contains("--trace");
        print("idle window, 1 s (the timer's own resolution)", watchLoop([] {}, [] { return false; }, 1000));

        std::vector<int> paipaiSlots;
        std::map<int, ListingTab *> paipaiTabs;
        const Gaps creation = watchLoop(
            [&] {
                for (int i = 0; i < kPaipaiFetches; ++i) {
                    ListingTab *tab = w->listingTabs().OpenBlankListingTab(QStringLiteral("/xml?tab=%1").arg(i),
                                                                           QStringLiteral("paipai %1").arg(i),
                                                                           {Marketplace::Paipai, nullptr}, false);
                    paipaiSlots.push_back(tab->slot());
                    paipaiTabs[tab->slot()] = tab;
                }
            },
            [] { return false; }, 2000);
        print("creating 20 browser tabs (outside the goal), 2 s", creation);
        // A Paipai page counts as shown when its browser has finished loading it with its title.
        int phaseSerial = 0;
        std::map<int, int> writesSeen;
        for (int s : paipaiSlots) {
            CExplorer *b = paipaiTabs[s]->view();
            writesSeen[s] = 0;
            QObject::connect(b, &QWebEngineView::loadFinished, b, [&, b, s](bool ok) {
                if (ok && listingTitle.match(b->title()).hasMatch())
                    writesSeen[s] = phaseSerial;
            });
        }
        QTest::qWait(1000);

        // One phase: the given fetches started at once, watched until every answer is shown.
        auto fetchPhase = [&](const char *name, int categoryFetches, bool paipai) {
            const int childrenBefore = childrenOfTopLevel(tree);
            const int serial = ++phaseSerial;
            const Gaps g = watchLoop(
                [&] {
                    // Categories of their own, each opened once: a category has one request at a time.
                    for (int i = 0; i < categoryFetches; ++i) {
                        const QString cid = QString::number(serial * 1000 + i);
                        auto *parent = new CategoryItem(cid, CategoryNode {1, 1, cid, 0});
                        tree->addTopLevelItem(parent);
                        w->categories().requestCategories(Marketplace::Taobao, parent, QStringLiteral("loading"));
                    }
                    if (paipai)
                        for (int s : paipaiSlots) {
                            w->listings().startPaipaiFetch(paipaiTabs[s],
                                                           QStringLiteral("/xml?slot=%1&phase=%2").arg(s).arg(serial));
                        }
                },
                [&] {
                    if (childrenOfTopLevel(tree) < childrenBefore + categoryFetches * kChildrenPerAnswer)
                        return false;
                    if (paipai)
                        for (int s : paipaiSlots)
                            if (writesSeen[s] < serial)
                                return false;
                    return true;
                },
                60000);
            print(name, g);
            const int inserted = childrenOfTopLevel(tree) - childrenBefore;
            int shown = 0;
            for (int s : paipaiSlots)
                shown += writesSeen[s] >= serial;
            if (inserted != categoryFetches * kChildrenPerAnswer || (paipai && shown != kPaipaiFetches)) {
                std::printf("  only %d of %d categories inserted, %d of %d Paipai pages shown\n", inserted,
                            categoryFetches * kChildrenPerAnswer, paipai ? shown : 0, paipai ? kPaipaiFetches : 0);
                code = 1;
            }
            return g;
        };
        fetchPhase("50 category fetches alone", kCategoryFetches, false);
        QTest::qWait(500);
        fetchPhase("20 Paipai fetches alone", 0, true);
        QTest::qWait(500);
        const Gaps both
            = fetchPhase("50 category + 20 Paipai fetches at once, until all shown", kCategoryFetches, true);
        QTest::qWait(500);

        // One answer of 10,000 categories under a category: read and inserted without a gap
        // longer than a frame.
        auto *bigParent = new CategoryItem(QStringLiteral("big"), CategoryNode {1, 1, QStringLiteral("big"), 0});
        tree->addTopLevelItem(bigParent);
        const int bigBefore = bigParent->childCount();
        const Gaps big = watchLoop(
            [&] { w->categories().requestCategories(Marketplace::Taobao, bigParent, QStringLiteral("loading")); },
            [&] { return bigParent->childCount() >= bigBefore + kBigAnswer; }, 60000);
        print("one answer of 10,000 categories, until all inserted", big);
        if (bigParent->childCount() != bigBefore + kBigAnswer) {
            std::printf("  only %d of %d categories inserted\n", bigParent->childCount() - bigBefore, kBigAnswer);
            code = 1;
        }

        QTest::qWait(500);

        // One large answer into a fresh tree where the window's tree lies, until all its
        // categories are in: the old turn against the worker's reading and the slices.
        auto bigPhase = [&](int count, bool topLevel, bool sliced) {
            const QByteArray bytes = bigAnswer(count);
            auto fresh = std::make_unique<CMyTreeCtrl>(tree->parentWidget());
            fresh->setGeometry(tree->geometry());
            QTreeWidgetItem *parentItem = nullptr;
            if (!topLevel) {
                auto *p = new CategoryItem(QStringLiteral("big"), CategoryNode {1, 1, QStringLiteral("big"), 0});
                fresh->decorateItem(p);
                fresh->addTopLevelItem(p);
                p->setExpanded(true); // as the click on its button leaves it
                parentItem = p;
            }
            fresh->show();
            fresh->raise();
            QTest::qWait(200);
            CMyTreeCtrl *t = fresh.get();
            resetPeakResident();
            const long residentBefore = residentMb("VmRSS:");
            std::thread reader;
            bool done = false;
            const Gaps g = watchLoop(
                [&] {
                    if (!sliced) {
                        insertInOneGo(bytes, t, parentItem);
                        done = true;
                        return;
                    }
                    reader = std::thread([&bytes, t, parentItem, &done] {
                        auto entries
                            = std::make_shared<std::vector<CategoryEntry>>(ReadCategoryAnswer(bytes.constData()));
                        QMetaObject::invokeMethod(
                            t,
                            [entries, t, parentItem, &done] {
                                InsertCategoryEntries(std::move(*entries), true, t, parentItem, [parentItem, &done] {
                                    if (parentItem)
                                        parentItem->setExpanded(true);
                                    done = true;
                                });
                            },
                            Qt::QueuedConnection);
                    });
                },
                [&] { return done; }, 600000);
            if (reader.joinable())
                reader.join();
            const int in = topLevel ? t->topLevelItemCount() : parentItem->childCount();
            char name[96];
            std::snprintf(name, sizeof name, "%s%d categories, %s, %s", count >= 1000000 ? "" : "  ", count,
                          topLevel ? "top level" : "under a category", sliced ? "worker + slices" : "in one go");
            print(name, g);
            std::printf("  %58s peak %+ld MB\n", "", residentMb("VmHWM:") - residentBefore);
            if (in != count) {
                std::printf("  only %d of %d categories inserted\n", in, count);
                code = 1;
            }
            fresh.reset();
            QTest::qWait(300);
            return g;
        };
        std::map<std::pair<int, bool>, std::pair<Gaps, Gaps>> large;
        for (int count : {150000, 1000000})
            for (bool topLevel : {false, true}) {
                const Gaps before = bigPhase(count, topLevel, false);
                large[{count, topLevel}] = {before, bigPhase(count, topLevel, true)};
            }

        std::printf(
            "\nGoal: no gap longer than one 60 Hz frame (16.7 ms) with all fetches at once: %s (longest %.1f ms)\n",
            both.longestMs <= 1000.0 / 60 ? "met" : "not met", both.longestMs);
        std::printf("Goal: no gap longer than one frame while 10,000 categories go in: %s (longest %.1f ms)\n",
                    big.longestMs <= 1000.0 / 60 ? "met" : "not met", big.longestMs);
        std::printf("= stall.longest %.1f\n= stall.over16 %d\n= stall.big_longest %.1f\n", both.longestMs, both.over16,
                    big.longestMs);
        for (const auto &[key, gaps] : large) {
            const char *where = key.second ? "top" : "under";
            std::printf("= stall.big_%d_%s.before %.1f\n= stall.big_%d_%s.after %.1f\n", key.first, where,
                        gaps.first.longestMs, key.first, where, gaps.second.longestMs);
        }

        dlg.reset();
        hub.shutdown();
    }
    curl_global_cleanup();
    return code;
}
