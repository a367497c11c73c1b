// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Memory with 1, 10, 20 and 50 listing tabs: the proportional set size of a browser's process
// and all its engine processes, summed from /proc/<pid>/smaps_rollup once every tab shows its
// listing and the engine has settled. Side by side, in one run: the program under several
// process models, a bare browser window, and headless Chromium with the same tabs. For each it
// also prints how long the tabs took when opened all at once, and how long a tab opened by a
// click (one more, with the others open) takes to show its listing (median of 3).
//
//   bench_memory [--tabs=1,10,20,50] [--configs=program,window:none,window:--process-per-site,...]
//
// A config is "program" (the program's own engine switches), "program-gl" (the same, drawing with
// the engine's GL instead of the program's software drawing), "window:<switches>" (the program
// with these switches; "none" for the engine's defaults), "bare:<switches>" or "chromium".
#include "probe_common.h"
#include "side_by_side.h"

#include "browser/browser_setup.h"
#include "bundled_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {
struct Figure
{
    double pssMb = 0;
    double ownMb = 0;
    int others = 0;
    int processes = 0;
    double burstMs = 0;
    double clickMs = 0;
    QString failure;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr int kClicks = 3;

Figure runProbe(const QString &program, QStringList args, int tabs)
{
    Figure f;
    args << QStringLiteral("--tabs=%1").arg(tabs);
    sidebyside::Probe p(program, args);
    if (p.waitFor("first_title", 60000).isEmpty()) {
        f.failure = p.failure();
        return f;
    }
    const QByteArray burst = p.waitFor("burst_ms", 180000);
    if (burst.isEmpty() || p.waitFor("ready", 30000).isEmpty()) {
        f.failure = p.failure();
        return f;
    }
    f.burstMs = burst.toDouble();
    f.pssMb = sidebyside::treePssKb(p.pid(), &f.processes) / 1024.0;
    f.ownMb = sidebyside::treeOwnKb(p.pid()) / 1024.0;
    f.others = sidebyside::otherUsersOf(p.pid(), "libQt6WebEngineCore");
    std::vector<double> clicks;
    for (int i = 0; i < kClicks; ++i) {
        p.send("click");
        const QByteArray c = p.waitFor("click_ms", 60000);
        if (c.isEmpty()) {
            f.failure = p.failure();
            return f;
        }
        clicks.push_back(c.toDouble());
    }
    f.clickMs = median(clicks);
    return f;
}

Figure runChromium(const QString &primary, int tabs)
{
    Figure f;
    sidebyside::HeadlessChromium c(sidebyside::listingUrl(primary, 1));
    if (!c.waitTitles(1, 60000)) {
        f.failure = c.failure();
        return f;
    }
    const qint64 start = probe::monotonicNs();
    for (int page = 2; page <= tabs; ++page)
        c.openTab(sidebyside::listingUrl(primary, page));
    const qint64 done = c.waitTitles(tabs, 180000);
    if (!done) {
        f.failure = c.failure();
        return f;
    }
    f.burstMs = tabs == 1 ? 0 : (done - start) / 1e6;
    QThread::msleep(1500);
    f.pssMb = sidebyside::treePssKb(c.pid(), &f.processes) / 1024.0;
    f.ownMb = sidebyside::treeOwnKb(c.pid()) / 1024.0;
    f.others = sidebyside::otherUsersOf(c.pid(), "/usr/lib/chromium/chromium");
    std::vector<double> clicks;
    for (int i = 0; i < kClicks; ++i) {
        const qint64 t0 = probe::monotonicNs();
        c.openTab(sidebyside::listingUrl(primary, tabs + 1 + i));
        const qint64 t1 = c.waitTitles(tabs + 1 + i, 60000);
        if (!t1) {
            f.failure = c.failure();
            return f;
        }
        clicks.push_back((t1 - t0) / 1e6);
    }
    f.clickMs = median(clicks);
    return f;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_ALL);
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args << QByteArray(argv[i]);
    QList<int> tabCounts;
    for (const QByteArray &t : probe::option(args, "tabs", "1,10,20,50").split(','))
        tabCounts << t.toInt();
    const QByteArray programFlags = BrowserEngineFlags().join(' ');
    QList<QByteArray> configs = probe::option(args, "configs",
                                              "program,program-gl,window:none,window:--process-per-site,"
                                              "window:--renderer-process-limit=4,bare:none,bare:--process-per-site,"
                                              "chromium")
                                    .split(',');
    if (!QFile::exists(sidebyside::HeadlessChromium::binary()))
        configs.removeAll(QByteArrayLiteral("chromium"));

    BundledServer server;
    if (!server.start()) {
        std::fprintf(stderr, "bundled server: %s\n", qPrintable(server.failure()));
        return 1;
    }
    const QString primary = QStringLiteral("127.0.0.1:%1").arg(server.primaryPort());
    const QStringList hosts{QStringLiteral("--primary=") + primary,
                            QStringLiteral("--backup=127.0.0.1:%1").arg(server.backupPort()),
                            QStringLiteral("--paipai=127.0.0.1:%1").arg(server.paipaiPort())};

    std::map<QByteArray, std::map<int, Figure>> all;
    std::printf("Memory: PSS of the browser and all its engine processes, every tab showing its listing\n");
    std::printf("%-52s %5s %9s %9s %6s %13s %10s %7s\n", "what", "tabs", "PSS (MB)", "own (MB)", "procs",
                "all tabs (ms)", "click (ms)", "others");
    std::fflush(stdout);
    for (int tabs : tabCounts) {
        for (const QByteArray &config : configs) {
            Figure f;
            QByteArray name = config;
            if (config == "chromium") {
                f = runChromium(primary, tabs);
                name = "Chromium headless, fresh profile";
            } else if (config == "program" || config == "program-gl") {
                const bool gl = config == "program-gl";
                f = runProbe(QStringLiteral(QUELVAR_WINDOW_PROBE),
                             gl ? hosts + QStringList{QStringLiteral("--drawing=gl")} : hosts, tabs);
                name = QByteArray(gl ? "quelvar, GL drawing: " : "quelvar, its own switches: ")
                    + (programFlags.isEmpty() ? "(none)" : programFlags);
            } else {
                const bool bare = config.startsWith("bare:");
                const QByteArray flags = config.mid(config.indexOf(':') + 1);
                QStringList a = hosts;
                a << QStringLiteral("--engine-flags=") + QString::fromLatin1(flags);
                f = runProbe(QStringLiteral("%1").arg(bare ? QStringLiteral(QUELVAR_BARE_PROBE)
                                                           : QStringLiteral(QUELVAR_WINDOW_PROBE)),
                             a, tabs);
                name = (bare ? "bare window, " : "quelvar, ") + (flags == "none" ? QByteArray("engine default") : flags);
            }
            all[config][tabs] = f;
            if (!f.failure.isEmpty())
                std::printf("%-52s %5d failed: %s\n", name.constData(), tabs, qPrintable(f.failure));
            else
                std::printf("%-52s %5d %9.0f %9.0f %6d %13.0f %10.0f %7d\n", name.constData(), tabs, f.pssMb, f.ownMb,
                            f.processes, f.burstMs, f.clickMs, f.others);
            std::fflush(stdout);
        }
    }
    if (all.count("chromium")) {
        std::printf("\nRatios to Chromium (PSS), and click time to the engine default of the same window:\n");
        for (const auto &[config, byTabs] : all) {
            if (config == "chromium")
                continue;
            std::printf("%-52s", config.constData());
            for (const auto &[tabs, f] : byTabs) {
                const Figure &c = all["chromium"][tabs];
                // Click times against the engine default of the same kind of window.
                const QByteArray base = config.startsWith("bare:") ? "bare:none" : "window:none";
                const Figure &d = all.count(base) ? all[base][tabs] : f;
                if (f.failure.isEmpty() && c.failure.isEmpty() && c.pssMb > 0)
                    std::printf("  %d: PSS %.2f own %.2f click %.2f |", tabs, f.pssMb / c.pssMb, f.ownMb / c.ownMb,
                                d.clickMs > 0 ? f.clickMs / d.clickMs : 0.0);
            }
            std::printf("\n");
        }
    }
    // For bench/run.sh's summary.
    for (const auto &[config, byTabs] : all)
        for (const auto &[tabs, f] : byTabs)
            if (f.failure.isEmpty())
                std::printf("= memory %s %d %.0f %.0f %.0f %.0f\n", config.constData(), tabs, f.pssMb, f.ownMb,
                            f.burstMs, f.clickMs);
    std::printf("(own: every physical page resident in the tree, counted once: the tree alone on the machine;\n"
                " others: processes outside the tree mapping the same engine library, which share its PSS)\n");
    curl_global_cleanup();
    return 0;
}
