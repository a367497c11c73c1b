// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The program as it starts (engine preparation, application object, main window, version check,
// first listing tab), pointed at the hosts given on the command line, reporting when its tabs
// show their listings. Steered by a driver through the line protocol of probe_common.h.
//
//   bench_window_probe --primary=H:P --backup=H:P --paipai=H:P [--tabs=N] [--engine-flags=...]
//                      [--drawing=gl]   (the engine's GL drawing instead of the program's)
#include "probe_common.h"

#include "app/qvr_dlg.h"
#include "browser/listing_tabs.h"
#include "categories/category_panel.h"
#include "categories/my_tree_ctrl.h"
#include "browser/browser_setup.h"
#include "browser/explorer.h"
#include "browser/tab_strip.h"
#include "categories/my_tree_ctrl.h"
#include "net/request_paths.h"
#include "net/request_text.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"

#include <QApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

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

// Start-up marks on stderr (the driver reads stdout only), for a look at where the time goes:
// "mark <what> <ms since main>".
qint64 g_mainNs = 0;
void mark(const char *what)
{
    std::fprintf(stderr, "mark %s %.1f\n", what, (probe::monotonicNs() - g_mainNs) / 1e6);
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
    g_mainNs = probe::monotonicNs();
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
        mark("application");
        ServerSettings settings(primary, backup, paipai);
        WorkerHub hub;
        auto dlg = std::make_unique<CQVRDlg>(settings, hub);
        mark("window_built");
        dlg->show();
        mark("window_shown");
        CQVRDlg *window = dlg.get();

        auto listingUrl = [&settings](int page) {
            return settings.serverUrl()
                + FormatPath(RequestPaths::taobaoCategoryListing, {QStringLiteral("0"), page, MakeTimestamp()});
        };
        auto settle = [window] {
            QTimer::singleShot(1500, window, [] { say("ready"); });
        };
        auto burst = [&, window] {
            if (tabs == 1) {
                say("burst_ms 0");
                settle();
                return;
            }
            const qint64 start = probe::monotonicNs();
            auto left = std::make_shared<int>(tabs - 1);
            // All at once, as fast clicks on the categories open them.
            for (int page = 2; page <= tabs; ++page) {
                ListingTab *tab = window->listingTabs().OpenListingTab(
                    listingUrl(page), QStringLiteral("page %1").arg(page), {Marketplace::Taobao, nullptr});
                CExplorer *b = tab ? tab->view() : nullptr;
                if (!b) {
                    say("error no slot for tab " + QByteArray::number(page));
                    QCoreApplication::exit(2);
                    return;
                }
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
                // The rest of the start-up (top-level categories) goes on meanwhile, as it does.
                QTimer::singleShot(0, window, burst);
            });
        });
        watch->start();

        // A user's click on a category label opens its listing in a new tab.
        auto clicks = std::make_shared<int>(0);
        auto click = [window, clicks] {
            QTreeWidget *tree = window->categories().tree(Marketplace::Taobao);
            // A category not clicked before, so that the click opens a new tab.
            const int index = 1 + (*clicks)++;
            if (tree->topLevelItemCount() <= index) {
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
            onListingTitle(b, window, [start] {
                say("click_ms " + QByteArray::number((probe::monotonicNs() - start) / 1e6, 'f', 1));
            });
        };

        std::thread input([window, click] {
            std::string line;
            while (std::getline(std::cin, line)) {
                if (line == "click")
                    QMetaObject::invokeMethod(window, click, Qt::QueuedConnection);
                else if (line == "quit")
                    break;
            }
            QMetaObject::invokeMethod(window, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        });
            code = app.exec();
        input.join(); // it has read "quit" or the end of its input
        dlg.reset();
        hub.shutdown();
    }
    curl_global_cleanup();
    return code;
}
