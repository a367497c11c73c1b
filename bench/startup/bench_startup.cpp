// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// First listing on screen: from process start to the first tab's listing title, with the
// bundled vendor server on loopback, for the program, a bare browser window loading the same
// address (on the engine's defaults, and drawing without GL as the program does), and headless
// Chromium with a fresh profile. Rounds alternate between them, so
// the machine's drift hits all of them alike; medians are printed.
//
//   bench_startup [--rounds=5] [--earlier-probe=PATH]
//
// "--earlier-probe" adds the window probe of an earlier build to every round, as a row of its own:
// a change to the start-up measured against what it changes, in the same run.
#include "probe_common.h"
#include "side_by_side.h"

#include "bundled_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Wall-clock milliseconds of the first listing request the server answered after `fromLine`
// of its log (each line starts with its UTC time, to the millisecond); 0 if none.
qint64 firstListingAnswered(const QString &log, int fromLine)
{
    const QStringList lines = log.split(u'\n');
    for (int i = fromLine; i < lines.size(); ++i) {
        if (!lines[i].contains(QStringLiteral("/taobao/tbk_items.php")))
            continue;
        const QDateTime t = QDateTime::fromString(lines[i].section(u' ', 0, 0), Qt::ISODateWithMs);
        if (t.isValid())
            return t.toMSecsSinceEpoch();
    }
    return 0;
}

struct Sample
{
    std::vector<double> title;
    std::vector<double> answered;
    QString failure;
    // The probe's start-up marks ("mark <what> <ms since main>" on its stderr), in order seen.
    QStringList markNames;
    QHash<QString, std::vector<double>> marks;
};

void readMarks(const QString &stderrFile, Sample &into)
{
    QFile f(stderrFile);
    if (!f.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 3 || words[0] != "mark")
            continue;
        const QString name = QString::fromLatin1(words[1]);
        if (!into.markNames.contains(name))
            into.markNames << name;
        into.marks[name].push_back(words[2].toDouble());
    }
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_ALL);
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args << QByteArray(argv[i]);
    const int rounds = qMax(1, probe::option(args, "rounds", "5").toInt());

    BundledServer server;
    if (!server.start()) {
        std::fprintf(stderr, "bundled server: %s\n", qPrintable(server.failure()));
        return 1;
    }
    const QString primary = QStringLiteral("127.0.0.1:%1").arg(server.primaryPort());
    const QString backup = QStringLiteral("127.0.0.1:%1").arg(server.backupPort());
    const QString paipai = QStringLiteral("127.0.0.1:%1").arg(server.paipaiPort());
    const bool haveChromium = QFile::exists(sidebyside::HeadlessChromium::binary());

    // One page as the first tab loads it, for the record.
    const QString url = sidebyside::listingUrl(primary, 1);

    const QString earlierProbe = QString::fromLocal8Bit(probe::option(args, "earlier-probe"));
    Sample window, earlier, bare, bareSoftware, chromium;
    // One round of a probe program: its first listing title after its start, and when the
    // server answered its listing request.
    auto run = [&server](const QString &program, const QStringList &arguments, Sample &into) {
        const int from = int(server.log().count(u'\n'));
        const qint64 wall = QDateTime::currentMSecsSinceEpoch();
        sidebyside::Probe p(program, arguments);
        const QByteArray at = p.waitFor("first_title", 30000);
        if (at.isEmpty()) {
            into.failure = p.failure();
            return;
        }
        into.title.push_back((at.toLongLong() - p.startedNs()) / 1e6);
        readMarks(p.stderrFile(), into);
        if (const qint64 a = firstListingAnswered(server.log(), from))
            into.answered.push_back(double(a - wall));
    };
    for (int r = 0; r < rounds; ++r) {
        run(QStringLiteral(QUELVAR_WINDOW_PROBE),
            {QStringLiteral("--primary=") + primary, QStringLiteral("--backup=") + backup,
             QStringLiteral("--paipai=") + paipai},
            window);
        if (!earlierProbe.isEmpty())
            run(earlierProbe,
                {QStringLiteral("--primary=") + primary, QStringLiteral("--backup=") + backup,
                 QStringLiteral("--paipai=") + paipai},
                earlier);
        run(QStringLiteral(QUELVAR_BARE_PROBE), {QStringLiteral("--primary=") + primary}, bare);
        run(QStringLiteral(QUELVAR_BARE_PROBE),
            {QStringLiteral("--primary=") + primary, QStringLiteral("--drawing=software")}, bareSoftware);
        if (haveChromium) {
            const int from = int(server.log().count(u'\n'));
            const qint64 wall = QDateTime::currentMSecsSinceEpoch();
            sidebyside::HeadlessChromium c(sidebyside::listingUrl(primary, 1));
            const qint64 at = c.waitTitles(1, 30000);
            if (!at) {
                chromium.failure = c.failure();
            } else {
                chromium.title.push_back((at - c.startedNs()) / 1e6);
                if (const qint64 a = firstListingAnswered(server.log(), from))
                    chromium.answered.push_back(double(a - wall));
            }
        }
    }

    QByteArray page;
    {
        // The size of the page measured, as the engine gets it.
        const QString path = url.mid(url.indexOf(u'/', 7));
        CURL *curl = curl_easy_init();
        const QByteArray u = url.toUtf8();
        curl_easy_setopt(curl, CURLOPT_URL, u.constData());
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        curl_easy_setopt(
            curl, CURLOPT_WRITEFUNCTION, +[](char *d, size_t s, size_t n, void *o) {
                static_cast<QByteArray *>(o)->append(d, qsizetype(s * n));
                return s * n;
            });
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &page);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        Q_UNUSED(path);
    }

    std::printf("First listing on screen: process start to the first tab's listing title "
                "(listing page %.1f KB), median of %d rounds\n",
                page.size() / 1024.0, rounds);
    std::printf("%-44s %12s %16s %10s\n", "what", "title (ms)", "answered (ms)", "/ bare");
    const double bareTitle = median(bare.title);
    auto row = [bareTitle](const char *name, const Sample &s) {
        if (s.title.empty()) {
            std::printf("%-44s failed: %s\n", name, qPrintable(s.failure));
            return;
        }
        const double t = median(s.title);
        std::printf("%-44s %12.0f %16.0f %10.2f\n", name, t, median(s.answered), bareTitle > 0 ? t / bareTitle : 0.0);
    };
    row("quelvar (the program's start-up)", window);
    if (!earlierProbe.isEmpty())
        row("quelvar, the earlier build", earlier);
    row("bare browser window, same address", bare);
    row("bare window, drawing as the program does", bareSoftware);
    if (haveChromium)
        row("Chromium headless, fresh profile", chromium);
    else
        std::printf("%-44s not installed\n", "Chromium headless, fresh profile");
    std::printf("(answered: the server's log time of the listing request, wall clock, 1 ms steps)\n");
    // Where the start-up spends its time, from the probes' own marks.
    auto marks = [](const char *name, const Sample &s) {
        if (s.markNames.isEmpty())
            return;
        std::printf("%s marks, ms since main (median):", name);
        for (const QString &m : s.markNames)
            std::printf(" %s %.0f", qPrintable(m), median(s.marks.value(m)));
        std::printf("\n");
    };
    marks("program's", window);
    if (!earlierProbe.isEmpty())
        marks("earlier build's", earlier);
    marks("bare window's (drawing as the program does)", bareSoftware);
    // For bench/run.sh's summary.
    std::printf("= startup.page_kb %.1f\n", page.size() / 1024.0);
    std::printf("= startup.window %.0f\n= startup.bare %.0f\n= startup.bare_software %.0f\n", median(window.title),
                bareTitle, median(bareSoftware.title));
    if (!chromium.title.empty())
        std::printf("= startup.chromium %.0f\n= startup.chromium_answered %.0f\n", median(chromium.title),
                    median(chromium.answered));
    curl_global_cleanup();
    return window.title.empty() || bare.title.empty() ? 1 : 0;
}
