// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The program as it starts (engine preparation, application object, main window, version check,
// first listing tab), pointed at the hosts given on the command line, reporting when its tabs
// show their listings. Steered by a driver through the line protocol of probe_common.h.
//
//   bench_window_probe --primary=H:P --backup=H:P --paipai=H:P [--tabs=N] [--engine-flags=...]
//                      [--drawing=gl]   (the engine's GL drawing instead of the program's)
//                      [--keep-recent=N] [--keep-shown-ms=MS]   (the hidden tabs' lifecycle policy)
//
// Its tabs after the first are searches through the search handler, each in a category and with a
// keyword of its own ("tab_url <address>" for each). Besides the protocol of probe_common.h it
// prints "lives <frozen> <discarded>" and "settle_gap_ms <ms>" before "ready", "click_url" for each
// click, and on "returns" goes back to tabs whose pages were discarded ("return_ms <ms> scroll <y>
// url <address>" each, then "returns_done").
#include "probe_common.h"

#include "app/early_start.h"
#include "app/qvr_dlg.h"
#include "browser/browser_setup.h"
#include "browser/explorer.h"
#include "browser/listing_tabs.h"
#include "browser/tab_lifecycle.h"
#include "browser/tab_strip.h"
#include "categories/category_panel.h"
#include "categories/my_tree_ctrl.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineScript>

#include <curl/curl.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {
void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

using probe::mark;

// Marks the window's first paint.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            mark("window_painted");
            watched->removeEventFilter(this);
        }
        return false;
    }
};

// Tabs returned to in the first round of returns.
constexpr int kReturnTabs = 10;

// Categories kept free of searched tabs, for one click each.
constexpr int kClickCategories = 3;

// Search words that every category's goods carry some of (the demo catalogue's title words).
QStringList searchWords()
{
    return QString::fromUtf8("时尚 简约 经典 加厚 轻薄 百搭 原装 进口 高档 实用 迷你 大容量 多功能 复古 创意 "
                             "红色 黑色 白色 蓝色 粉色 灰色 绿色 金色 银色 咖啡色")
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Calls done once when the browser shows a listing title.
void onListingTitle(CExplorer *browser, QObject *context, std::function<void()> done)
{
    auto fired = std::make_shared<bool>(false);
    auto check = [fired, done](const QString &title) {
        if (!*fired && probe::isListingTitle(title)) {
            *fired = true;
            done();
        }
    };
    QObject::connect(browser, &QWebEngineView::titleChanged, context, check);
    check(browser->title());
}
} // namespace

int main(int argc, char **argv)
{
    probe::startMarks();
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args << QByteArray(argv[i]);
    const QString primary = QString::fromLatin1(probe::option(args, "primary"));
    const QString backup = QString::fromLatin1(probe::option(args, "backup", probe::option(args, "primary")));
    const QString paipai = QString::fromLatin1(probe::option(args, "paipai", "127.0.0.1:1"));
    const int tabs = qMax(1, probe::option(args, "tabs", "1").toInt());

    curl_global_init(CURL_GLOBAL_ALL);
    PrepareBrowserEngine();
    if (probe::option(args, "drawing") == "gl") {
        // The engine's own GL drawing, for comparison: undoes what the program's setup chose.
        QQuickWindow::setSceneGraphBackend(QString());
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
        qunsetenv("QT_XCB_GL_INTEGRATION");
    }
    BrowserEngineArguments engineArguments(1, argv, probe::engineFlags(args, BrowserEngineFlags()));
    int code = 0;
    {
        QApplication app(engineArguments.argc(), engineArguments.argv());
        QApplication::setApplicationName(QStringLiteral("quelvar"));
        QApplication::setQuitOnLastWindowClosed(false);
        probe::markWithCpu("application");
        StartBeforeWindow(); // as the program does
        probe::markWithCpu("engine_started");
        ServerSettings settings(primary, backup, paipai);
        WorkerHub hub;
        auto dlg = std::make_unique<CQVRDlg>(settings, hub);
        probe::markWithCpu("window_built");
        dlg->show();
        mark("window_shown");
        CQVRDlg *window = dlg.get();
        QTimer::singleShot(0, window, [] { mark("loop"); });
        // The start-up's steps the user sees: the first paint and the title after the version answer.
        auto *painted = new PaintWatch(window);
        Q_UNUSED(painted);
        QObject::connect(
            window, &QWidget::windowTitleChanged, window,
            [](const QString &t) {
                if (t != QString::fromUtf16(u"正在检查网络,请稍候..."))
                    mark("version_handled");
            },
            Qt::SingleShotConnection);

        // Hidden tabs go through the page lifecycle; the bench may shorten the time a hidden tab
        // stays frozen, so that the discarding is over within the run.
        TabLifecycle *lives = &window->listingTabs().lives();
        {
            TabLifePolicy policy = lives->policy();
            policy.keepRecent = probe::option(args, "keep-recent", QByteArray::number(policy.keepRecent)).toInt();
            policy.keepShownMs
                = probe::option(args, "keep-shown-ms", QByteArray::number(policy.keepShownMs)).toLongLong();
            lives->setPolicy(policy);
        }
        // Ready once every page is in its planned state and the engine has had time to settle.
        auto settle = [window, lives] {
            // The window thread's longest gap while the hidden pages are frozen and discarded.
            auto *beat = new QTimer(window);
            auto *gaps = new QElapsedTimer;
            auto longest = std::make_shared<qint64>(0);
            beat->setInterval(1);
            QObject::connect(beat, &QTimer::timeout, window, [gaps, longest] {
                *longest = std::max(*longest, gaps->nsecsElapsed());
                gaps->restart();
            });
            gaps->start();
            beat->start();
            auto *poll = new QTimer(window);
            poll->setInterval(50);
            QObject::connect(poll, &QTimer::timeout, window, [poll, window, lives, beat, gaps, longest] {
                if (!lives->settled())
                    return;
                poll->stop();
                poll->deleteLater();
                QTimer::singleShot(1500, window, [window, lives, beat, gaps, longest] {
                    beat->stop();
                    delete gaps;
                    say("settle_gap_ms " + QByteArray::number(*longest / 1e6, 'f', 1));
                    int frozen = 0, discarded = 0;
                    for (int i = 0; i < window->listingTabs().count(); ++i) {
                        CExplorer *b = window->listingTabs().tabAt(i)->view();
                        frozen += lives->stateOf(b) == TabPageState::Frozen;
                        discarded += lives->stateOf(b) == TabPageState::Discarded;
                    }
                    say("lives " + QByteArray::number(frozen) + ' ' + QByteArray::number(discarded));
                    say("ready");
                });
            });
            poll->start();
        };
        auto burst = [&, window] {
            if (tabs == 1) {
                say("burst_ms 0");
                settle();
                return;
            }
            const qint64 start = probe::monotonicNs();
            auto left = std::make_shared<int>(tabs - 1);
            // All at once, as fast searches open them: each its own category and keyword, so
            // every tab holds other goods and pictures, as a user's tabs do.
            QTreeWidget *tree = window->categories().tree(Marketplace::Taobao);
            auto *keyword = window->control<QLineEdit>(ControlId::Keyword);
            // After "所有商品"; the last few are left for the clicks, which open a category's own
            // listing only where no tab of that category is open.
            const int categories = tree->topLevelItemCount() - 1 - kClickCategories;
            const QStringList words = searchWords();
            for (int tab = 2; tab <= tabs; ++tab) {
                const int i = tab - 2;
                tree->setCurrentItem(tree->topLevelItem(1 + i % categories));
                keyword->setText(words.at((i / categories) % words.size()));
                window->OnBnClickedTaobaoSearch();
                ListingTab *opened = window->listingTabs().current();
                CExplorer *b = opened ? opened->view() : nullptr;
                if (!b || window->listingTabs().count() != tab) {
                    say("error no slot for tab " + QByteArray::number(tab));
                    QCoreApplication::exit(2);
                    return;
                }
                say("tab_url " + opened->address().toUtf8());
                onListingTitle(b, window, [left, start, settle] {
                    if (--*left == 0) {
                        say("burst_ms " + QByteArray::number((probe::monotonicNs() - start) / 1e6, 'f', 1));
                        settle();
                    }
                });
            }
        };

        // The first tab is opened by the start-up itself, once the version answer is in.
        auto *watch = new QTimer(window);
        watch->setInterval(2);
        QObject::connect(watch, &QTimer::timeout, window, [=] {
            ListingTab *firstTab = window->listingTabs().tabAt(0);
            if (!firstTab)
                return;
            CExplorer *first = firstTab->view();
            watch->stop();
            // When the start-up made the first browser (the engine starts with it).
            say("first_browser " + QByteArray::number(probe::monotonicNs()));
            mark("first_browser");
            QObject::connect(first, &QWebEngineView::loadStarted, window, [] { mark("load_started"); });
            QObject::connect(first, &QWebEngineView::loadProgress, window, [](int p) {
                if (p > 10 && p < 100)
                    mark("load_progress");
            });
            onListingTitle(first, window, [=] {
                say("first_title " + QByteArray::number(probe::monotonicNs()));
                mark("first_title");
                // The rest of the start-up (top-level categories) goes on meanwhile, as it does;
                // the searches need those categories.
                auto *categories = new QTimer(window);
                categories->setInterval(5);
                QObject::connect(categories, &QTimer::timeout, window, [=] {
                    if (tabs > 1 && window->categories().tree(Marketplace::Taobao)->topLevelItemCount() < 2)
                        return;
                    categories->deleteLater();
                    categories->stop();
                    burst();
                });
                categories->start();
            });
        });
        watch->start();

        // A user's click on a category label opens its listing in a new tab.
        auto clicks = std::make_shared<int>(0);
        auto click = [window, clicks] {
            QTreeWidget *tree = window->categories().tree(Marketplace::Taobao);
            // A category not clicked nor searched before, so that the click opens a new tab.
            const int index = tree->topLevelItemCount() - 1 - (*clicks)++;
            if (index < 1 || *clicks > kClickCategories) {
                say("error no categories in the tree");
                QCoreApplication::exit(2);
                return;
            }
            QTreeWidgetItem *item = tree->topLevelItem(index);
            tree->scrollToItem(item);
            const QRect r = tree->visualItemRect(item);
            const int before = window->listingTabs().count();
            const qint64 start = probe::monotonicNs();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 40, r.center().y()));
            ListingTab *opened = window->listingTabs().current();
            CExplorer *b = opened ? opened->view() : nullptr;
            if (window->listingTabs().count() != before + 1 || !b) {
                say("error the click opened no tab");
                QCoreApplication::exit(2);
                return;
            }
            say("click_url " + opened->address().toUtf8());
            onListingTitle(b, window, [start] {
                say("click_ms " + QByteArray::number((probe::monotonicNs() - start) / 1e6, 'f', 1));
            });
        };

        // Returns to tabs whose pages were discarded, by the program's own tab change: the time
        // until the listing shows again, scrolled where the tab was left. Each tab is scrolled
        // once it is back, and visited again once it has been discarded again.
        auto returns = [window, lives] {
            auto order = std::make_shared<QList<CExplorer *>>();
            ListingTabs &tabs = window->listingTabs();
            for (int i = 1; i < tabs.count() && order->size() < kReturnTabs; ++i)
                if (CExplorer *b = tabs.tabAt(i)->view(); lives->stateOf(b) == TabPageState::Discarded)
                    order->append(b);
            const int firstRound = int(order->size());
            // The second round: the tabs of the first that are discarded again by then.
            for (int i = 0; i + lives->policy().keepRecent < firstRound; ++i)
                order->append(order->at(i));
            auto step = std::make_shared<std::function<void(int)>>();
            *step = [=](int n) {
                if (n >= order->size()) {
                    say("returns_done");
                    return;
                }
                CExplorer *b = order->at(n);
                if (lives->stateOf(b) != TabPageState::Discarded) {
                    // Not yet discarded again: wait for the lifecycle to get there.
                    QTimer::singleShot(50, window, [step, n] { (*step)(n); });
                    return;
                }
                const QPointF kept = lives->keptScroll(b);
                const qint64 start = probe::monotonicNs();
                auto restored = std::make_shared<bool>(false);
                QObject::connect(lives, &TabLifecycle::tabRestored, b, [restored, b](CExplorer *t) {
                    if (t == b)
                        *restored = true;
                });
                // Watched every 2 ms: the scroll position arrives with a drawn frame, not a signal
                // of its own each time.
                auto *watch = new QTimer(window);
                watch->setInterval(2);
                QObject::connect(watch, &QTimer::timeout, window, [=] {
                    if (!*restored || b->page()->isLoading() || b->page()->scrollPosition() != kept)
                        return;
                    watch->stop();
                    watch->deleteLater();
                    say("return_ms " + QByteArray::number((probe::monotonicNs() - start) / 1e6, 'f', 1) + " scroll "
                        + QByteArray::number(kept.y()) + " url "
                        + b->page()->url().toString(QUrl::FullyEncoded).toUtf8());
                    // The user reads on, further down, then turns to the next tab.
                    b->page()->runJavaScript(QStringLiteral("window.scrollTo(0, %1)").arg(400 + 10 * n),
                                             QWebEngineScript::ApplicationWorld);
                    QTimer::singleShot(300, window, [step, n] { (*step)(n + 1); });
                });
                watch->start();
                ListingTabs &all = window->listingTabs();
                for (int i = 0; i < all.count(); ++i)
                    if (all.tabAt(i)->view() == b)
                        all.SelectBrowserTab(i);
            };
            (*step)(0);
        };

        std::thread input([window, click, returns] {
            std::string line;
            while (std::getline(std::cin, line)) {
                if (line == "click")
                    QMetaObject::invokeMethod(window, click, Qt::QueuedConnection);
                else if (line == "returns")
                    QMetaObject::invokeMethod(window, returns, Qt::QueuedConnection);
                else if (line == "quit")
                    break;
            }
            QMetaObject::invokeMethod(
                window, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        });
        code = app.exec();
        input.join(); // it has read "quit" or the end of its input
        dlg.reset();
        hub.shutdown();
    }
    curl_global_cleanup();
    return code;
}
