// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "side_by_side.h"

#include "probe_common.h"

#include "net/request_paths.h"
#include "net/request_text.h"
#include "net/server_settings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QThread>

#include <curl/curl.h>

#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sidebyside {

namespace {
// Declared ahead because the memory readers below call it. The definition sits in a later unnamed
// block, which is the same namespace within this source file.
QList<qint64> treeOf(qint64 rootPid);
}

// A process that ends during the walk, or whose rollup can't be opened, adds neither to the sum
// nor to the count. The count thus says how many processes the figure rests on, which may be fewer
// than the tree holds.
qint64 treePssKb(qint64 rootPid, int *processes)
{
    qint64 total = 0;
    int count = 0;
    for (qint64 pid : treeOf(rootPid)) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            // The colon keeps out finer rows such as "Pss_Anon:". Of "Pss:    1234 kB", "1234 kB"
            // is left after the key, and its first word is the number.
            if (line.startsWith("Pss:")) {
                total += line.mid(4).trimmed().split(' ').value(0).toLongLong();
                ++count;
                break;
            }
        }
    }
    if (processes)
        *processes = count;
    return total;
}

qint64 treeOwnKb(qint64 rootPid)
{
    // Every resident physical page of the tree, once: the frame numbers from /proc/<pid>/pagemap
    // (readable with their numbers as root) of every mapping that has resident pages.
    std::unordered_set<quint64> frames;
    const long page = sysconf(_SC_PAGESIZE);
    for (qint64 pid : treeOf(rootPid)) {
        QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
        const int pagemap = ::open(QStringLiteral("/proc/%1/pagemap").arg(pid).toLocal8Bit().constData(), O_RDONLY);
        // The pagemap descriptor is a bare int that no object closes, so both this early way out
        // and the end of the loop body have to close it.
        if (pagemap < 0 || !smaps.open(QIODevice::ReadOnly)) {
            if (pagemap >= 0)
                ::close(pagemap);
            continue;
        }
        // These carry the address range from a mapping's header line down to its "Rss:" line,
        // since smaps prints the header first.
        quint64 start = 0, end = 0;
        std::vector<quint64> entries;
        for (const QByteArray &line : smaps.readAll().split('\n')) {
            const int colon = line.indexOf(':');
            const int blank = line.indexOf(' ');
            // A header such as "00400000-00403000 r-xp ..." has its first blank before any colon,
            // while in a field line such as "Rss:   12 kB" the colon comes first.
            if (blank > 0 && (colon < 0 || colon > blank)) {
                const QList<QByteArray> range = line.left(blank).split('-');
                start = range.value(0).toULongLong(nullptr, 16);
                end = range.value(1).toULongLong(nullptr, 16);
                continue;
            }
            // Mappings with nothing resident are skipped before their size counts: 1 GiB of merely
            // reserved addresses would mean reading 262144 entries, 2 MiB, for nothing.
            if (!line.startsWith("Rss:") || line.mid(4).trimmed().startsWith("0 "))
                continue;
            // pagemap holds one 8-byte entry per virtual page, indexed by page number. With
            // 4096-byte pages, 0x400000-0x403000 gives 3 entries, read from offset 1024 * 8 =
            // 8192.
            const quint64 count = (end - start) / quint64(page);
            entries.resize(count);
            const ssize_t got = ::pread(pagemap, entries.data(), count * 8, off_t(start / quint64(page) * 8));
            // Only the entries really read are looked at. After a failed read got is -1, and -1 /
            // 8 is 0, so the loop doesn't run.
            for (ssize_t i = 0; i < got / 8; ++i) {
                // The low 55 bits are the frame number. A page shared by two processes yields the
                // same number twice, and the set keeps it once.
                const quint64 e = entries[size_t(i)];
                if (e & (1ULL << 63)) // present in memory
                    frames.insert(e & ((1ULL << 55) - 1));
            }
        }
        ::close(pagemap);
    }
    // Frames to KiB: 256 frames of 4096 bytes make 1024.
    return qint64(frames.size()) * page / 1024;
}

QList<ProcessPss> treeProcesses(qint64 rootPid)
{
    QList<ProcessPss> out;
    for (qint64 pid : treeOf(rootPid)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QByteArray kind = pid == rootPid ? QByteArrayLiteral("main") : QByteArrayLiteral("other");
        // Arguments in cmdline are separated by NUL bytes. "--type=renderer" gives "renderer"; a
        // child without such an argument stays "other", and the root keeps "main" whatever its
        // arguments are.
        if (pid != rootPid && cmdline.open(QIODevice::ReadOnly)) {
            for (const QByteArray &a : cmdline.readAll().split('\0'))
                if (a.startsWith("--type="))
                    kind = a.mid(7);
        }
        // Set once a "Pss:" line was found, so that a process which ended meanwhile is left out of
        // the list instead of appearing with 0.
        int one = 0;
        // Its own PSS: the tree of a process without children is the process.
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        qint64 pss = 0;
        if (rollup.open(QIODevice::ReadOnly))
            for (const QByteArray &line : rollup.readAll().split('\n'))
                if (line.startsWith("Pss:")) {
                    pss = line.mid(4).trimmed().split(' ').value(0).toLongLong();
                    ++one;
                    break;
                }
        if (one)
            out << ProcessPss {pid, kind, pss};
    }
    return out;
}

// Searches the whole text of each maps file for the library's name, so a process that maps it in
// several segments still counts once. Processes whose maps can't be read are not counted.
int otherUsersOf(qint64 rootPid, const QByteArray &library)
{
    const QList<qint64> mine = treeOf(rootPid);
    int n = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok || mine.contains(pid))
            continue;
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        if (maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library))
            ++n;
    }
    return n;
}

namespace {
QList<qint64> treeOf(qint64 rootPid)
{
    // Parent of every process, from /proc/<pid>/stat (the name may hold blanks and brackets).
    QHash<qint64, QList<qint64>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        const int close = s.lastIndexOf(')');
        if (close < 0)
            continue;
        // Cutting after the last bracket keeps the fields in place for odd names: "1234 (my (odd)
        // app) S 1200 ..." leaves "S 1200 ...", where field 0 is the state and field 1 the parent.
        const QList<QByteArray> fields = s.mid(close + 2).split(' ');
        if (fields.size() > 1)
            children[fields[1].toLongLong()] << pid;
    }
    QList<qint64> tree;
    // Walks down from the root with a stack. The root is always the first entry of the result,
    // even if no children were found for it.
    QList<qint64> todo {rootPid};
    while (!todo.isEmpty()) {
        const qint64 pid = todo.takeLast();
        tree << pid;
        todo << children.value(pid);
    }
    return tree;
}
} // namespace

QString listingUrl(const QString &host, int page)
{
    // The host is put in as given, so it may carry a port but must not carry a scheme.
    return QStringLiteral("http://") + host
        + FormatPath(RequestPaths::taobaoCategoryListing, {QStringLiteral("0"), page, MakeTimestamp()});
}

Probe::Probe(const QString &program, const QStringList &arguments)
{
    m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("stderr")));
    // Taken before start(), so the cost of creating the process is part of what is measured. The
    // probe's own "first_title" stamps use the same clock and can be subtracted from it.
    m_startedNs = probe::monotonicNs();
    m_process.start(program, arguments);
}

Probe::~Probe()
{
    // Must happen here, while m_dir still exists: members are destroyed in reverse order, so the
    // directory holding the probe's stderr goes before m_process does.
    finish();
}

qint64 Probe::pid() const
{
    return m_process.processId();
}

QString Probe::stderrFile() const
{
    return m_dir.filePath(QStringLiteral("stderr"));
}

// Takes lines off in order until one matches; those passed over are kept in m_lines only. Waits
// must therefore follow the order in which the probe prints, while lines after the match stay
// pending for the next call.
QByteArray Probe::waitFor(const QByteArray &key, int timeoutMs)
{
    const qint64 deadline = probe::monotonicNs() + qint64(timeoutMs) * 1000000;
    for (;;) {
        int nl;
        while ((nl = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(nl);
            m_pending.remove(0, nl + 1);
            m_lines << line;
            if (line.startsWith("error")) {
                m_failure = QString::fromUtf8(line);
                return {};
            }
            // A line without a value, such as "ready", returns "1", so that success differs from
            // the empty result of a failure.
            if (line == key)
                return QByteArrayLiteral("1");
            if (line.startsWith(key + ' '))
                return line.mid(key.size() + 1);
        }
        const qint64 left = (deadline - probe::monotonicNs()) / 1000000;
        if (left <= 0 || m_process.state() == QProcess::NotRunning) {
            m_failure = QStringLiteral("no \"%1\" from the probe (%2)")
                            .arg(QString::fromLatin1(key),
                                 m_process.state() == QProcess::NotRunning ? QStringLiteral("it ended")
                                                                           : QStringLiteral("time-out"));
            return {};
        }
        // Short slices let the loop look at the deadline and the process state again. An
        // incomplete line stays in m_pending until its newline arrives.
        if (m_process.waitForReadyRead(int(qMin<qint64>(left, 200))))
            m_pending += m_process.readAllStandardOutput();
    }
}

// Sees only what waitFor() has already taken. After waitFor("burst_ms") it can give the window
// probe's "tab_url" values, which are printed earlier.
QByteArrayList Probe::valuesOf(const QByteArray &key) const
{
    QByteArrayList values;
    for (const QByteArray &line : m_lines)
        if (line.startsWith(key + ' '))
            values << line.mid(key.size() + 1);
    return values;
}

void Probe::send(const QByteArray &line)
{
    m_process.write(line + '\n');
    // QProcess only buffers a write; without an event loop, this wait is what pushes the line into
    // the pipe.
    m_process.waitForBytesWritten(1000);
}

// Does nothing once the probe has ended, so calling it before the destructor does is fine.
// Otherwise the probe gets 15 s to leave on its own before it is killed.
void Probe::finish()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    send("quit");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(15000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

namespace {
quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    // The port was left 0 in bind(), so the kernel chose one, and it comes back in network byte
    // order: 40000 would read as 16540 on a little-endian machine without ntohs().
    return ntohs(a.sin_port);
}

// libcurl may deliver a body in several pieces, hence the append. Returning any other number than
// the bytes received would make it abort the transfer.
size_t collect(char *data, size_t size, size_t n, void *out)
{
    static_cast<QByteArray *>(out)->append(data, qsizetype(size * n));
    return size * n;
}
} // namespace

QString HeadlessChromium::binary()
{
    return QStringLiteral("/usr/bin/chromium");
}

HeadlessChromium::HeadlessChromium(const QString &firstUrl)
{
    m_port = freePort();
    QStringList args {QStringLiteral("--headless"),
                      QStringLiteral("--user-data-dir=") + m_profile.path(),
                      QStringLiteral("--remote-debugging-address=127.0.0.1"),
                      QStringLiteral("--remote-debugging-port=%1").arg(m_port),
                      QStringLiteral("--no-first-run"),
                      QStringLiteral("--no-default-browser-check"),
                      QStringLiteral("--no-proxy-server")};
    // Chromium refuses to run as root with its sandbox on, and treeOwnKb() needs root for its
    // frame numbers.
    if (geteuid() == 0)
        args << QStringLiteral("--no-sandbox");
    args << firstUrl;
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(m_profile.filePath(QStringLiteral("stderr")));
    m_startedNs = probe::monotonicNs();
    m_process.start(binary(), args);
}

HeadlessChromium::~HeadlessChromium()
{
    // The browser has to be gone before its profile is removed below, so it is asked to end first
    // and killed after 10 s.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Its helper processes may still write into the profile for a moment after it ended.
    for (int i = 0; i < 30 && !m_profile.remove(); ++i)
        QThread::msleep(100);
}

QByteArray HeadlessChromium::get(const QByteArray &path, bool put)
{
    CURL *curl = curl_easy_init();
    QByteArray body;
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(m_port) + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    // Bounds each request, so that an endpoint which doesn't answer holds up waitTitles() for
    // about 2 s past its deadline at most.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 2000L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (put)
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK ? body : QByteArray();
}

// Counts all listing tabs open at that moment, not just new ones: with one tab showing and three
// more opened, the count to wait for is 4. Returns 0 on failure.
qint64 HeadlessChromium::waitTitles(int count, int timeoutMs)
{
    const qint64 deadline = probe::monotonicNs() + qint64(timeoutMs) * 1000000;
    while (probe::monotonicNs() < deadline) {
        if (m_process.state() == QProcess::NotRunning) {
            m_failure = QStringLiteral("chromium ended");
            return 0;
        }
        // While the browser is still starting, this comes back empty, parses to an empty array and
        // leads to another round.
        const QByteArray list = get("/json/list");
        // Stamped before the parsing, so that its cost doesn't enter the result.
        const qint64 seen = probe::monotonicNs();
        int shown = 0;
        for (const QJsonValue &t : QJsonDocument::fromJson(list).array()) {
            const QJsonObject o = t.toObject();
            if (o.value(QStringLiteral("type")).toString() == QStringLiteral("page")
                && probe::isListingTitle(o.value(QStringLiteral("title")).toString()))
                ++shown;
        }
        if (shown >= count)
            return seen;
        QThread::msleep(5);
    }
    m_failure = QStringLiteral("chromium did not show %1 listing titles in time").arg(count);
    return 0;
}

// Returns once the endpoint has answered, not when the page has loaded; waitTitles() covers that.
// The address is percent-encoded to fit into the request line.
bool HeadlessChromium::openTab(const QString &url)
{
    const QByteArray path = "/json/new?" + QUrl(url).toEncoded();
    return !get(path, true).isEmpty();
}

} // namespace sidebyside
