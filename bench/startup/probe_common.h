// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// What the window probes share: the clock every process of a run reads, the listing title test,
// and the small line protocol by which a driver steers a probe.
//
// A probe prints "first_title <ns>" when its first tab shows its listing title, opens the other
// tabs all at once and prints "burst_ms <ms>" when all show theirs, waits until the engine (and
// the window probe's hidden pages) have settled and prints "ready". On "click" it opens one more tab and prints "click_ms <ms>" when
// that tab shows its title; on "quit" (or the end of its input) it ends.
#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <cstdio>

#include <time.h>

namespace probe {

// CLOCK_MONOTONIC in nanoseconds: the same clock in the driver and in every probe.
inline qint64 monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A listing page's own title, "page/total". Before it the engine shows the address without its
// scheme, which also holds slashes.
inline bool isListingTitle(const QString &title)
{
    static const QRegularExpression re(QStringLiteral("^\\d+/\\d+$"));
    return re.match(title).hasMatch();
}

// The engine switches asked for on the command line: "--engine-flags=none" for the engine's
// defaults, "--engine-flags=A B" for switches A and B; absent: the given defaults.
inline QByteArrayList engineFlags(const QList<QByteArray> &args, const QByteArrayList &defaults)
{
    for (const QByteArray &a : args) {
        if (!a.startsWith("--engine-flags="))
            continue;
        const QByteArray v = a.mid(int(sizeof("--engine-flags=") - 1));
        if (v == "none")
            return {};
        QByteArrayList out;
        for (const QByteArray &f : v.split(' '))
            if (!f.isEmpty())
                out << f;
        return out;
    }
    return defaults;
}

inline QByteArray option(const QList<QByteArray> &args, const QByteArray &name, const QByteArray &fallback = {})
{
    const QByteArray prefix = "--" + name + "=";
    for (const QByteArray &a : args)
        if (a.startsWith(prefix))
            return a.mid(prefix.size());
    return fallback;
}

// Start-up marks on stderr (the driver reads stdout only), for a look at where the time goes:
// "mark <what> <ms since main>". startMarks() at the top of main.
inline qint64 &markStartNs()
{
    static qint64 start = 0;
    return start;
}
inline void startMarks()
{
    markStartNs() = monotonicNs();
}
inline void mark(const char *what)
{
    std::fprintf(stderr, "mark %s %.1f\n", what, (monotonicNs() - markStartNs()) / 1e6);
}
// A mark with the calling thread's processor time so far (since the process started, dynamic
// loading included) beside it, as "cpu_<what>": how much of a step the thread worked rather
// than waited.
inline void markWithCpu(const char *what)
{
    mark(what);
    timespec cpu {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    std::fprintf(stderr, "mark cpu_%s %.1f\n", what, (qint64(cpu.tv_sec) * 1000000000 + cpu.tv_nsec) / 1e6);
}
} // namespace probe
