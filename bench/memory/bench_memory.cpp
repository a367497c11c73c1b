// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Memory with 1, 20, 50 and 99 listing tabs: the proportional set size of a browser's process
// and all its engine processes, summed from /proc/<pid>/smaps_rollup once every tab shows its
// listing and the engine has settled. The program's tabs are opened by its own search handler,
// each a search of its own (category and keyword), so that every tab holds other goods and
// pictures; Chromium opens the same addresses. Side by side, in one run: the program under
// several process models, a bare browser window, and headless Chromium with the same tabs. For
// each it also prints how long the tabs took when opened all at once, and how long a tab opened
// by a click (one more, with the others open) takes to show its listing (median of 3).
//
//   bench_memory [--tabs=1,20,50,99] [--configs=program,window:none,window:--process-per-site,...]
//
// A config is "program" (the program's own engine switches), "program-frozen" (the same with no
// hidden tab discarded, as the program was before it discarded any), "program-gl" (the same, drawing with
// the engine's GL instead of the program's software drawing), "window:<switches>" (the program
// with these switches; "none" for the engine's defaults), "bare:<switches>" or "chromium".
#include "probe_common.h"
#include "side_by_side.h"

#include "browser/browser_setup.h"
#include "bundled_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QUrl>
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
    // Returns to tabs whose pages were discarded (median; of those scrolled before they went).
    double returnMs = 0;
    double returnScrolledMs = 0;
    int returns = 0;
    // Listing pages the vendor server served during the run, and what opened them.
    int vendorPages = 0;
    int fetchedAgain = 0;
    // The window thread's longest gap while the hidden pages were frozen, discarded and trimmed.
    double settleGapMs = -1;
    int frozen = -1;
    int discarded = -1;
    QString failure;
    // The addresses the program's tabs and clicks opened, for Chromium to open the same.
    QByteArrayList tabUrls;
    QByteArrayList clickUrls;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr int kClicks = 3;
constexpr int kWindowSlots = 99;

// The listing pages the vendor server has served so far, by address (path and query).
QStringList vendorPagesServed(const BundledServer &server)
{
    QStringList pages;
    for (const QString &line : server.log().split(u'\n')) {
        const QStringList f = line.split(u' ');
        if (f.size() > 3 && f[2] == u"GET" && f[3].contains(u"tbk_items.php"))
            pages << f[3];
    }
    return pages;
}

Figure runProbe(const QString &program, QStringList args, int tabs, const BundledServer &server, bool returns)
{
    Figure f;
    const int servedBefore = int(vendorPagesServed(server).size());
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
    if (const QByteArrayList gap = p.valuesOf("settle_gap_ms"); !gap.isEmpty())
        f.settleGapMs = gap.last().toDouble();
    if (const QByteArrayList lives = p.valuesOf("lives"); !lives.isEmpty()) {
        f.frozen = lives.last().split(' ').value(0).toInt();
        f.discarded = lives.last().split(' ').value(1).toInt();
    }
    f.pssMb = sidebyside::treePssKb(p.pid(), &f.processes) / 1024.0;
    f.ownMb = sidebyside::treeOwnKb(p.pid()) / 1024.0;
    f.others = sidebyside::otherUsersOf(p.pid(), "libQt6WebEngineCore");
    if (qEnvironmentVariableIsSet("BENCH_MEMORY_DETAIL"))
        for (const sidebyside::ProcessPss &e : sidebyside::treeProcesses(p.pid())) {
            std::printf("    %-16s pid %-8lld PSS %6.0f MB\n", e.kind.constData(), e.pid, e.pssKb / 1024.0);
            QFile smaps(QStringLiteral("/proc/%1/smaps").arg(e.pid));
            if (e.kind != "main" || !smaps.open(QIODevice::ReadOnly))
                continue;
            std::map<QByteArray, qint64> byName;
            QByteArray name;
            for (const QByteArray &line : smaps.readAll().split('\n')) {
                const int colon = line.indexOf(':');
                const int blank = line.indexOf(' ');
                if (blank > 0 && (colon < 0 || colon > blank)) {
                    const QList<QByteArray> f = line.simplified().split(' ');
                    name = f.size() > 5 ? f[5] : QByteArrayLiteral("[anon]");
                } else if (line.startsWith("Pss:")) {
                    byName[name] += line.mid(4).trimmed().split(' ').value(0).toLongLong();
                }
            }
            std::vector<std::pair<qint64, QByteArray>> top;
            for (const auto &[n, kb] : byName)
                top.push_back({kb, n});
            std::sort(top.rbegin(), top.rend());
            for (size_t i = 0; i < top.size() && i < 8; ++i)
                std::printf("        %6.1f MB %s\n", top[i].first / 1024.0, top[i].second.constData());
        }
    std::vector<double> clicks;
    // With every slot in use the window opens no further tab.
    for (int i = 0; i < (tabs < kWindowSlots ? kClicks : 0); ++i) {
        p.send("click");
        const QByteArray c = p.waitFor("click_ms", 60000);
        if (c.isEmpty()) {
            f.failure = p.failure();
            return f;
        }
        clicks.push_back(c.toDouble());
    }
    f.clickMs = median(clicks);
    QStringList returnedTo;
    if (returns && f.discarded > 0) {
        p.send("returns");
        if (p.waitFor("returns_done", 180000).isEmpty()) {
            f.failure = p.failure();
            return f;
        }
        std::vector<double> all, scrolled;
        for (const QByteArray &r : p.valuesOf("return_ms")) {
            const QList<QByteArray> parts = r.split(' ');
            returnedTo << QUrl(QString::fromUtf8(parts.value(4)))
                              .toString(QUrl::FullyEncoded | QUrl::RemoveScheme | QUrl::RemoveAuthority);
            all.push_back(parts.value(0).toDouble());
            if (parts.value(2).toDouble() > 0)
                scrolled.push_back(parts.value(0).toDouble());
        }
        f.returns = int(all.size());
        f.returnMs = median(all);
        f.returnScrolledMs = median(scrolled);
    }
    const QStringList served = vendorPagesServed(server).mid(servedBefore);
    f.vendorPages = int(served.size());
    // A page served more often than its tab was opened and came back.
    QHash<QString, int> times;
    for (const QString &page : served)
        ++times[page];
    for (auto it = times.cbegin(); it != times.cend(); ++it)
        f.fetchedAgain += std::max(0, it.value() - 1 - int(returnedTo.count(it.key())));
    f.tabUrls = p.valuesOf("tab_url");
    f.clickUrls = p.valuesOf("click_url");
    return f;
}

// The same addresses as the program's tabs when it ran first, otherwise the pages of one listing.
Figure runChromium(const QString &primary, int tabs, const Figure &program)
{
    auto tabUrl = [&](int tab) {
        return tab >= 2 && program.tabUrls.size() >= tab - 1 ? QString::fromUtf8(program.tabUrls[tab - 2])
                                                             : sidebyside::listingUrl(primary, tab);
    };
    auto clickUrl = [&](int i) {
        return i < program.clickUrls.size() ? QString::fromUtf8(program.clickUrls[i])
                                            : sidebyside::listingUrl(primary, tabs + 1 + i);
    };
    Figure f;
    sidebyside::HeadlessChromium c(sidebyside::listingUrl(primary, 1));
    if (!c.waitTitles(1, 60000)) {
        f.failure = c.failure();
        return f;
    }
    const qint64 start = probe::monotonicNs();
    for (int tab = 2; tab <= tabs; ++tab)
        c.openTab(tabUrl(tab));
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
        c.openTab(clickUrl(i));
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
    for (const QByteArray &t : probe::option(args, "tabs", "1,20,50,99").split(','))
        tabCounts << t.toInt();
    const QByteArray programFlags = BrowserEngineFlags().join(' ');
    QList<QByteArray> configs = probe::option(args, "configs",
                                              "program,program-frozen,program-gl,window:none,window:--process-per-site,"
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
    const QStringList hosts {QStringLiteral("--primary=") + primary,
                             QStringLiteral("--backup=127.0.0.1:%1").arg(server.backupPort()),
                             QStringLiteral("--paipai=127.0.0.1:%1").arg(server.paipaiPort())};
    // The program's hidden tabs stay frozen for this long here instead of the program's own
    // time, so that the run sees the discarding end; the memory it measures is the same.
    QStringList lifecycle {QStringLiteral("--keep-shown-ms=")
                           + QString::fromLatin1(probe::option(args, "keep-shown-ms", "2000"))};
    if (const QByteArray recent = probe::option(args, "keep-recent"); !recent.isEmpty())
        lifecycle << QStringLiteral("--keep-recent=") + QString::fromLatin1(recent);

    std::map<QByteArray, std::map<int, Figure>> all;
    std::printf("Memory: PSS of the browser and all its engine processes, every tab showing its listing\n");
    std::printf("%-52s %5s %9s %9s %6s %13s %10s %7s %9s %12s %9s %8s\n", "what", "tabs", "PSS (MB)", "own (MB)",
                "procs", "all tabs (ms)", "click (ms)", "others", "frz/disc", "return (ms)", "fetched", "gap (ms)");
    std::fflush(stdout);
    for (int tabs : tabCounts) {
        for (const QByteArray &config : configs) {
            Figure f;
            QByteArray name = config;
            if (config == "chromium") {
                const auto program = all.find("program");
                f = runChromium(primary, tabs,
                                program != all.end() && program->second.count(tabs) ? program->second[tabs]
                                                                                    : Figure {});
                name = "Chromium headless, fresh profile";
            } else if (config == "program-frozen") {
                // Hidden tabs frozen, none discarded: the program as it was before the discarding.
                f = runProbe(QStringLiteral(QUELVAR_WINDOW_PROBE),
                             hosts + QStringList {QStringLiteral("--keep-recent=99")}, tabs, server, false);
                name = "quelvar, hidden tabs only frozen";
            } else if (config == "program" || config == "program-gl") {
                const bool gl = config == "program-gl";
                f = runProbe(QStringLiteral(QUELVAR_WINDOW_PROBE),
                             (gl ? hosts + QStringList {QStringLiteral("--drawing=gl")} : hosts) + lifecycle, tabs,
                             server, !gl);
                name = QByteArray(gl ? "quelvar, GL drawing: " : "quelvar, its own switches: ")
                    + (programFlags.isEmpty() ? "(none)" : programFlags);
            } else {
                const bool bare = config.startsWith("bare:");
                const QByteArray flags = config.mid(config.indexOf(':') + 1);
                QStringList a = hosts;
                a << QStringLiteral("--engine-flags=") + QString::fromLatin1(flags);
                f = runProbe(QStringLiteral("%1").arg(bare ? QStringLiteral(QUELVAR_BARE_PROBE)
                                                           : QStringLiteral(QUELVAR_WINDOW_PROBE)),
                             a + lifecycle, tabs, server, false);
                name
                    = (bare ? "bare window, " : "quelvar, ") + (flags == "none" ? QByteArray("engine default") : flags);
            }
            all[config][tabs] = f;
            if (!f.failure.isEmpty())
                std::printf("%-52s %5d failed: %s\n", name.constData(), tabs, qPrintable(f.failure));
            else
                std::printf("%-52s %5d %9.0f %9.0f %6d %13.0f %10.0f %7d %9s %12s %9s %8s\n", name.constData(), tabs,
                            f.pssMb, f.ownMb, f.processes, f.burstMs, f.clickMs, f.others,
                            f.frozen < 0 ? "" : qPrintable(QStringLiteral("%1/%2").arg(f.frozen).arg(f.discarded)),
                            f.returns == 0 ? ""
                                           : qPrintable(QStringLiteral("%1 / %2 (%3)")
                                                            .arg(f.returnMs, 0, 'f', 0)
                                                            .arg(f.returnScrolledMs, 0, 'f', 0)
                                                            .arg(f.returns)),
                            config.startsWith("program")
                                ? qPrintable(QStringLiteral("%1 (+%2)").arg(f.vendorPages).arg(f.fetchedAgain))
                                : "",
                            f.settleGapMs < 0 ? "" : qPrintable(QString::number(f.settleGapMs, 'f', 1)));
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
            if (f.failure.isEmpty()) {
                std::printf("= memory %s %d %.0f %.0f %.0f %.0f\n", config.constData(), tabs, f.pssMb, f.ownMb,
                            f.burstMs, f.clickMs);
                if (f.returns > 0)
                    std::printf("= return %s %d %.0f %.0f %d\n", config.constData(), tabs, f.returnMs,
                                f.returnScrolledMs, f.fetchedAgain);
            }
    std::printf("(own: every physical page resident in the tree, counted once: the tree alone on the machine;\n"
                " others: processes outside the tree mapping the same engine library, which share its PSS;\n"
                " frz/disc: tabs frozen and discarded when measured; return: median time from the tab change to\n"
                " the listing shown again at its scroll position, all returns / those to scrolled tabs (count);\n"
                " fetched: listing pages the vendor server served in the run, every tab, click and return,\n"
                " (+N) of them served again without a return to their tab;\n"
                " gap: the window thread's longest event-loop gap while the hidden pages went to their state)\n");
    curl_global_cleanup();
    return 0;
}
