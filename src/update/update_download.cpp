// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "update/update_download.h"

#include "build_settings.h"
#include "net/curl_request.h"
#include "net/http_get.h"
#include "net/request_paths.h"
#include "net/server_settings.h"
#include "net/transfer_limits.h"
#include "update/update_paths.h"
#include "update/update_signature.h"

#include <QFile>
#include <QProcess>

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long kConnectTimeoutMs = 2000;
constexpr int kConnectRetries = 1;
constexpr long kPieceSize = 10240;
constexpr long kStatusOk = 200;

// The downloads of this process that are under way, which the start-up clean-up then leaves
// alone: removing their T (or the X of one that is putting the program back) would lose the
// download or the program itself.
std::mutex g_leftoverMutex;
int g_downloadsRunning = 0;

struct DownloadRunning
{
    DownloadRunning()
    {
        std::lock_guard lock(g_leftoverMutex);
        ++g_downloadsRunning;
    }
    ~DownloadRunning()
    {
        std::lock_guard lock(g_leftoverMutex);
        --g_downloadsRunning;
    }
    DownloadRunning(const DownloadRunning &) = delete;
    DownloadRunning &operator=(const DownloadRunning &) = delete;
};

QByteArray nameOf(const QString &path)
{
    return QFile::encodeName(path);
}

// One GET with the download's own connection rules: plain HTTP, the program's agent and no
// other added header, a 2 s connect time-out with one more try, no redirect, the low-speed
// limit and the kind's deadline, and at most the kind's maxBytes of body. The receiver sees the end of the head (with the status)
// and then the body piece by piece; either may stop the transfer by returning false.
class Transfer
{
public:
    std::function<bool(long status)> onHead;
    std::function<bool(const char *data, size_t size)> onPiece;

    bool run(const QByteArray &url, const AnswerKind &kind)
    {
        CURL *curl = curl_easy_init();
        if (!curl)
            return false;
        m_curl = curl;
        m_maxBytes = kind.maxBytes;
        const QByteArray agent = ProgramAgentName();
        curl_slist *headers = curl_slist_append(nullptr, "Accept:");
        SetRequestOptions(curl, url, agent, headers, kConnectTimeoutMs, kind);
        // The receive buffer bounds every piece handed to the write callback.
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kPieceSize);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::headerLine);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::bodyPiece);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);

        const CURLcode code = PerformWithConnectRetries(curl, kConnectRetries, [this] {
            m_headSeen = false;
            m_received = 0;
        });
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        m_curl = nullptr;
        m_overLimit = m_overLimit || code == CURLE_FILESIZE_EXCEEDED;
        return code == CURLE_OK && m_headSeen;
    }

    // The body went past maxBytes, as announced or as sent.
    bool overLimit() const { return m_overLimit; }

private:
    static size_t headerLine(char *data, size_t size, size_t count, void *userdata)
    {
        auto *self = static_cast<Transfer *>(userdata);
        const size_t n = size * count;
        const bool blank = (n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n');
        if (!blank)
            return n;
        long status = 0;
        curl_easy_getinfo(self->m_curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 100 && status < 200)
            return n; // an interim head; the real one follows
        self->m_headSeen = true;
        return self->onHead(status) ? n : 0;
    }

    static size_t bodyPiece(char *data, size_t size, size_t count, void *userdata)
    {
        auto *self = static_cast<Transfer *>(userdata);
        const size_t n = size * count;
        if (!self->m_headSeen)
            return 0;
        if (BodyOverLimit(self->m_received, n, self->m_maxBytes)) {
            self->m_overLimit = true;
            return 0;
        }
        self->m_received += static_cast<qint64>(n);
        return n == 0 || self->onPiece(data, n) ? n : 0;
    }

    CURL *m_curl = nullptr;
    bool m_headSeen = false;
    bool m_overLimit = false;
    qint64 m_received = 0;
    qint64 m_maxBytes = 0;
};

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A new, empty T of our own. What has the name already goes first: unlink removes a link
// itself, never the file it points to, and opens nothing, so a FIFO cannot block it. The
// create then never follows or reuses anything that appeared since: it fails instead.
int createFresh(const QString &path)
{
    const QByteArray name = nameOf(path);
    ::unlink(name.constData()); // a folder of that name stays, and the create fails
    return ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Whether path, not followed, still names the file open as fd.
bool namesOpenFile(const QString &path, int fd)
{
    struct stat byName
    { };
    struct stat byFd
    { };
    return ::fstatat(AT_FDCWD, nameOf(path).constData(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &byFd) == 0
        && byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

// Removes T only while it is still the file this download made.
void removeOwn(const QString &path, int fd)
{
    if (fd >= 0 && namesOpenFile(path, fd))
        ::unlink(nameOf(path).constData());
}

struct Download
{
    int fd = -1; // T, open for reading and writing; -1 when it was never made
    bool complete = false;
    bool overLimit = false;
    ~Download()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The body into T, the progress into the label. T exists afterwards exactly when the server
// answered 200; a transfer that broke off leaves it as far as it got.
void downloadInto(Download &d, const QByteArray &url, const QString &target, qint64 maxBytes, const UpdateHooks &hooks)
{
    quint32 total = 0;
    Transfer t;
    t.onHead = [&](long status) {
        if (status != kStatusOk)
            return false; // nothing is written
        d.fd = createFresh(target);
        return d.fd >= 0;
    };
    t.onPiece = [&](const char *data, size_t size) {
        if (!writeAll(d.fd, data, size))
            return false;
        total += static_cast<quint32>(size);
        return hooks.setLabel(DownloadedLabel(total));
    };
    d.complete = t.run(url, {maxBytes, kProgramFileAnswer.deadline}) && d.fd >= 0;
    d.overLimit = t.overLimit();
}

QByteArray fetchSignature(const QByteArray &url)
{
    QByteArray body;
    Transfer t;
    t.onHead = [](long status) { return status == kStatusOk; };
    t.onPiece = [&](const char *data, size_t size) {
        body.append(data, static_cast<qsizetype>(size));
        return true;
    };
    return t.run(url, kSignatureAnswer) ? body : QByteArray();
}

// What is checked is what is installed: the file this download wrote, read back through its
// own descriptor piece by piece, whatever the folder holds by now.
bool verifyDownload(int fd, const QByteArray &signatureUrl, const QByteArray &publicKey)
{
    QFile file;
    if (::lseek(fd, 0, SEEK_SET) != 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    const QByteArray digest = UpdateFileDigest(file);
    if (digest.isEmpty())
        return false;
    return VerifyUpdateDigest(digest, fetchSignature(signatureUrl), publicKey);
}

// The new program keeps the permissions of the one it replaces and can be executed by its owner.
void makeExecutable(int fd, const QString &like)
{
    struct stat st
    { };
    mode_t mode = 0755;
    if (::stat(nameOf(like).constData(), &st) == 0)
        mode = (st.st_mode & 0777) | S_IXUSR;
    ::fchmod(fd, mode);
}

} // namespace

QString DownloadedLabel(quint32 bytes)
{
    return QString::fromUtf16(u"已下载 %1 K").arg(bytes >> 10);
}

QString DownloadDoneLabel()
{
    return QString::fromUtf16(u"下载完成！");
}

QString DownloadBrokenLabel()
{
    return QString::fromUtf16(u"下载中断,请重试");
}

QString UpdateRejectedLabel()
{
    return QString::fromUtf16(u"更新文件校验失败,未安装");
}

QString UpdateStartFailedLabel()
{
    return QString::fromUtf16(u"新版本无法启动,已保留原程序");
}

bool RenameNoReplace(const QString &from, const QString &to)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                       RENAME_NOREPLACE)
        == 0;
}

bool InstallDownload(const UpdatePaths &paths)
{
    // The running program keeps its name at every moment, so that a process killed half-way
    // leaves a folder that still starts: X becomes a second name of the program (never replacing
    // an X left behind, and then nothing changes), and T takes the program's name in one rename.
    if (::link(nameOf(paths.program).constData(), nameOf(paths.aside).constData()) == 0) {
        if (::rename(nameOf(paths.download).constData(), nameOf(paths.program).constData()) == 0)
            return true;
        ::unlink(nameOf(paths.aside).constData());
        return false;
    }
    if (errno == EEXIST)
        return false;
    // A file system without hard links: the program is moved aside and the download moved in,
    // neither replacing a file; if only the first succeeds the program goes back.
    const bool movedAside = RenameNoReplace(paths.program, paths.aside);
    if (RenameNoReplace(paths.download, paths.program))
        return true;
    if (movedAside)
        RenameNoReplace(paths.aside, paths.program);
    return false;
}

bool StartProgram(const QString &programFile)
{
    return QProcess::startDetached(programFile, QStringList());
}

void RemoveUpdateLeftover(const QString &programFile)
{
    const UpdatePaths paths = UpdatePaths::forProgram(programFile);
    std::lock_guard lock(g_leftoverMutex);
    if (g_downloadsRunning > 0)
        return; // a later start cleans up
    // X of an earlier update, and a T cut short when its process was killed. unlink never
    // follows a link and opens nothing; a failure leaves the file for a later start.
    ::unlink(nameOf(paths.aside).constData());
    ::unlink(nameOf(paths.download).constData());
}

int UpdateDownloadThread(const QString &programFile, const QString &serverUrl, const QByteArray &publicKey,
                         const UpdateHooks &hooks, qint64 maxBytes)
{
    // Where the download goes and what it replaces.
    const UpdatePaths paths = UpdatePaths::forProgram(programFile);
    const QString address = serverUrl + QString::fromUtf16(RequestPaths::update);
    const QByteArray url = address.toUtf8();
    const QByteArray signatureUrl = (address + QStringLiteral(".sig")).toUtf8();
    const DownloadRunning running;

    Download d;
    downloadInto(d, url, paths.download, maxBytes, hooks);
    if (!d.complete) {
        // A file over the limit is no update, and as large as a download can get: it goes now.
        // One that broke off stays for the start-up clean-up.
        if (d.overLimit)
            removeOwn(paths.download, d.fd);
        // Once the file was begun, the last "已下载" must not read as a download still running.
        // An answer that was no file at all leaves the offer in the label, to be pressed again.
        if (d.fd >= 0)
            hooks.setLabel(DownloadBrokenLabel());
        return -1;
    }
    if (!hooks.setLabel(DownloadDoneLabel()))
        return -1;
    // Only the vendor's own program is ever installed or started. After "下载完成！" the label
    // says why nothing follows, or it would read as an update on its way.
    if (!verifyDownload(d.fd, signatureUrl, publicKey)) {
        removeOwn(paths.download, d.fd);
        hooks.setLabel(UpdateRejectedLabel());
        return -1;
    }
    makeExecutable(d.fd, paths.program);
    // On disk before it takes the program's name, so that a power loss never leaves an empty
    // program file; and still the file that was checked.
    if (::fsync(d.fd) != 0 || !namesOpenFile(paths.download, d.fd)) {
        removeOwn(paths.download, d.fd);
        hooks.setLabel(DownloadBrokenLabel());
        return -1;
    }
    const bool installed = InstallDownload(paths);
    removeOwn(paths.download, d.fd);
    // A file still open for writing cannot be executed.
    ::close(std::exchange(d.fd, -1));
    // The new program starts, and this one closes. One that cannot start (the system cannot run
    // the file) is no update: closing now would leave the user without a running program and
    // with a program file that never starts. The running program's file goes back in its place,
    // in one rename over it, and the window stays.
    if (!hooks.startProgram(paths.program)) {
        if (installed)
            ::rename(nameOf(paths.aside).constData(), nameOf(paths.program).constData());
        hooks.setLabel(UpdateStartFailedLabel());
        return -1;
    }
    hooks.closeWindow();
    return 0;
}

bool SelfUpdateBuild()
{
    return QUELVAR_SELF_UPDATE != 0;
}

UpdatePress DecideUpdatePress(bool selfUpdate, bool downloadRunning)
{
    if (!selfUpdate)
        return UpdatePress::OpenVendorSite;
    return downloadRunning ? UpdatePress::Ignore : UpdatePress::Download;
}
