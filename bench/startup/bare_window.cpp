// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The engine's own cost: a bare window of browser views that only load the listing addresses,
// with none of the program around them. Same line protocol as the window probe.
//
//   bench_bare_window --primary=H:P [--tabs=N] [--engine-flags=...] [--drawing=software]
//
// "--drawing=software" draws the views the way the program does (UseSoftwareDrawing); without it
// the window is on the engine's defaults (GL).
#include "probe_common.h"

#include "browser/browser_setup.h"
#include "net/request_paths.h"
#include "net/request_text.h"
#include "net/server_settings.h"

#include <QApplication>
#include <QTimer>
#include <QWebEngineView>
#include <QWidget>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

namespace {
void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    probe::startMarks();
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args << QByteArray(argv[i]);
    const QString primary = QString::fromLatin1(probe::option(args, "primary"));
    const int tabs = qMax(1, probe::option(args, "tabs", "1").toInt());

    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArrayLiteral("1"));
    if (probe::option(args, "drawing") == "software")
        UseSoftwareDrawing();
    QList<QByteArray> storage {QByteArray(argv[0])};
    const QByteArrayList flags = probe::engineFlags(args, {});
    if (!flags.isEmpty())
        storage << QByteArrayLiteral("--webEngineArgs") << flags;
    std::vector<char *> appArgv;
    for (QByteArray &a : storage)
        appArgv.push_back(a.data());
    appArgv.push_back(nullptr);
    int appArgc = int(storage.size());

    QApplication app(appArgc, appArgv.data());
    probe::markWithCpu("application");
    QWidget window;
    window.resize(942, 640);
    window.show();
    probe::mark("window_shown");
    const QString base = QStringLiteral("http://") + primary;
    auto listingUrl = [&base](int page) {
        return QUrl(base
                    + FormatPath(RequestPaths::taobaoCategoryListing, {QStringLiteral("0"), page, MakeTimestamp()}));
    };
    // Each view sits where the program's browsers sit; as in a tab window only the newest one
    // is shown.
    QWebEngineView *shown = nullptr;
    auto openView = [&window, &listingUrl, &shown](int page, std::function<void()> done) {
        if (shown)
            shown->hide();
        auto *view = new QWebEngineView(&window);
        shown = view;
        view->setGeometry(255, 73, 687, 531);
        view->show();
        view->raise();
        auto fired = std::make_shared<bool>(false);
        QObject::connect(view, &QWebEngineView::titleChanged, &window, [fired, done](const QString &t) {
            if (!*fired && probe::isListingTitle(t)) {
                *fired = true;
                done();
            }
        });
        probe::markWithCpu("view_made");
        QObject::connect(view, &QWebEngineView::loadStarted, &window, [] { probe::mark("load_started"); });
        view->load(listingUrl(page));
    };
    auto settle = [&window] { QTimer::singleShot(1500, &window, [] { say("ready"); }); };
    openView(1, [&] {
        say("first_title " + QByteArray::number(probe::monotonicNs()));
        probe::mark("first_title");
        if (tabs == 1) {
            say("burst_ms 0");
            settle();
            return;
        }
        const qint64 start = probe::monotonicNs();
        auto left = std::make_shared<int>(tabs - 1);
        for (int page = 2; page <= tabs; ++page)
            openView(page, [left, start, settle] {
                if (--*left == 0) {
                    say("burst_ms " + QByteArray::number((probe::monotonicNs() - start) / 1e6, 'f', 1));
                    settle();
                }
            });
    });
    int clicks = 0;
    auto click = [&openView, &clicks, tabs] {
        const qint64 start = probe::monotonicNs();
        openView(tabs + 1 + clicks++,
                 [start] { say("click_ms " + QByteArray::number((probe::monotonicNs() - start) / 1e6, 'f', 1)); });
    };
    std::thread input([&window, click] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "click")
                QMetaObject::invokeMethod(&window, click, Qt::QueuedConnection);
            else if (line == "quit")
                break;
        }
        QMetaObject::invokeMethod(
            &window, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    const int code = app.exec();
    input.join(); // it has read "quit" or the end of its input
    return code;
}
