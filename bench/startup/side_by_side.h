// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// The driver's side of the side-by-side runs: a probe process steered by lines, headless
// Chromium steered through its DevTools HTTP endpoint, and the memory of a process tree.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace sidebyside {

// Proportional set size, in KiB, of the process and all its descendants (every engine process),
// from /proc/<pid>/smaps_rollup. Also gives the number of processes summed.
qint64 treePssKb(qint64 rootPid, int *processes = nullptr);

// The resident memory of the tree as if it ran alone, in KiB: every physical page that any of its
// processes has resident, counted once (needs root for the page frame numbers; 0 otherwise). PSS
// divides a library's pages among all processes that map it, other programs on the machine
// using the same engine included; this figure does not move with them.
qint64 treeOwnKb(qint64 rootPid);

// Every process of the tree, with its PSS in KiB and its kind ("renderer", "gpu-process", ...;
// "main" for the root), for a look at where the memory is.
struct ProcessPss
{
    qint64 pid;
    QByteArray kind;
    qint64 pssKb;
};
QList<ProcessPss> treeProcesses(qint64 rootPid);

// Processes outside the tree that map the given library (they lower the tree's PSS).
int otherUsersOf(qint64 rootPid, const QByteArray &library);

// The address of the listing of all goods, page `page`, on the vendor host.
QString listingUrl(const QString &host, int page);

// A probe program (window or bare window) and its line protocol (probe_common.h).
class Probe
{
public:
    Probe(const QString &program, const QStringList &arguments);
    ~Probe();
    qint64 startedNs() const { return m_startedNs; }
    qint64 pid() const;
    // The value after "<key> " of the next line that starts so; empty (and failure() set) on
    // time-out or when the probe ends or reports an error.
    QByteArray waitFor(const QByteArray &key, int timeoutMs);
    // The values of every line read so far that started with "<key> ", in order.
    QByteArrayList valuesOf(const QByteArray &key) const;
    void send(const QByteArray &line);
    void finish();
    QString failure() const { return m_failure; }
    QString stderrFile() const;

private:
    QProcess m_process;
    QTemporaryDir m_dir;
    qint64 m_startedNs = 0;
    QByteArray m_pending;
    QByteArrayList m_lines;
    QString m_failure;
};

// Debian's Chromium, headless, with a fresh profile and its DevTools endpoint on loopback.
class HeadlessChromium
{
public:
    explicit HeadlessChromium(const QString &firstUrl);
    ~HeadlessChromium();
    static QString binary();
    qint64 startedNs() const { return m_startedNs; }
    qint64 pid() const { return m_process.processId(); }
    // Waits until `count` page targets show a listing title; the moment it saw that (ns).
    qint64 waitTitles(int count, int timeoutMs);
    bool openTab(const QString &url);
    QString failure() const { return m_failure; }

private:
    QByteArray get(const QByteArray &path, bool put = false);
    QProcess m_process;
    QTemporaryDir m_profile;
    quint16 m_port = 0;
    qint64 m_startedNs = 0;
    QString m_failure;
};

} // namespace sidebyside
