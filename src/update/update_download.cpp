// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "update/update_download.h"

#include "net/request_paths.h"
#include "net/curl_request.h"
#include "net/http_get.h"
#include "net/server_settings.h"
#include "update/update_paths.h"
#include "update/update_signature.h"

#include <QFile>
#include <QProcess>

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long kConnectTimeoutMs = 2000;
constexpr int kConnectRetries = 1;
constexpr long kPieceSize = 10240;
constexpr long kStatusOk = 200;
// A raw signature is 64 bytes; anything much larger is not one and is not read on.
constexpr qsizetype kSignatureReadLimit = 4096;

// One GET with the download's own connection rules: plain HTTP, the program's agent and no
// other added header, a 2 s connect time-out with one more try, no redirect. The receiver sees
// the end of the head (with the status) and then the body piece by piece; either may stop the
// transfer by returning false.
class Transfer
{
public:
    std::function<bool(long status)> onHead;
    std::function<bool(const char *data, size_t size)> onPiece;

    bool run(const QByteArray &url)
    {
        CURL *curl = curl_easy_init();
        if (!curl)
            return false;
        m_curl = curl;
        const QByteArray agent = ProgramAgentName();
        curl_slist *headers = curl_slist_append(nullptr, "Accept:");
        SetRequestOptions(curl, url, agent, headers, kConnectTimeoutMs);
        // The receive buffer bounds every piece handed to the write callback.
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kPieceSize);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::headerLine);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::bodyPiece);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);

        const CURLcode code = PerformWithConnectRetries(curl, kConnectRetries, [this] { m_headSeen = false; });
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        m_curl = nullptr;
        return code == CURLE_OK && m_headSeen;
    }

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
        return n == 0 || self->onPiece(data, n) ? n : 0;
    }

    CURL *m_curl = nullptr;
    bool m_headSeen = false;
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

// Steps 2 to 9: the body into T, the progress into the label. T exists afterwards exactly when
// the server answered 200; a transfer that broke off leaves it as far as it got.
bool downloadInto(const QByteArray &url, const QString &target, const UpdateHooks &hooks)
{
    int fd = -1;
    quint32 total = 0;
    Transfer t;
    t.onHead = [&](long status) {
        if (status != kStatusOk)
            return false; // nothing is written
        const QByteArray path = QFile::encodeName(target);
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        return fd >= 0;
    };
    t.onPiece = [&](const char *data, size_t size) {
        if (!writeAll(fd, data, size))
            return false;
        total += static_cast<quint32>(size);
        return hooks.setLabel(DownloadedLabel(total));
    };
    const bool complete = t.run(url);
    if (fd >= 0 && ::close(fd) != 0)
        return false;
    return complete && fd >= 0;
}

QByteArray fetchSignature(const QByteArray &url)
{
    QByteArray body;
    Transfer t;
    t.onHead = [](long status) { return status == kStatusOk; };
    t.onPiece = [&](const char *data, size_t size) {
        body.append(data, static_cast<qsizetype>(size));
        return body.size() <= kSignatureReadLimit;
    };
    return t.run(url) ? body : QByteArray();
}

bool verifyDownload(const QString &file, const QByteArray &signatureUrl, const QByteArray &publicKey)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll(); // what is checked is what is installed
    f.close();
    if (bytes.isEmpty())
        return false;
    return VerifyUpdateSignature(bytes, fetchSignature(signatureUrl), publicKey);
}

// The new program keeps the permissions of the one it replaces and can be executed by its owner.
void makeExecutable(const QString &file, const QString &like)
{
    struct stat st{};
    mode_t mode = 0755;
    if (::stat(QFile::encodeName(like).constData(), &st) == 0)
        mode = (st.st_mode & 0777) | S_IXUSR;
    ::chmod(QFile::encodeName(file).constData(), mode);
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

bool RenameNoReplace(const QString &from, const QString &to)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                       RENAME_NOREPLACE)
        == 0;
}

bool StartProgram(const QString &programFile)
{
    return QProcess::startDetached(programFile, QStringList());
}

void RemoveUpdateLeftover(const QString &programFile)
{
    const UpdatePaths paths = UpdatePaths::forProgram(programFile);
    ::unlink(QFile::encodeName(paths.aside).constData()); // a failure leaves it for a later start
}

int UpdateDownloadThread(const QString &programFile, const QString &serverUrl, const QByteArray &publicKey,
                         const UpdateHooks &hooks)
{
    // Where the download goes and what it replaces.
    const UpdatePaths paths = UpdatePaths::forProgram(programFile);
    const QString address = serverUrl + QString::fromUtf16(RequestPaths::update);
    const QByteArray url = address.toUtf8();
    const QByteArray signatureUrl = (address + QStringLiteral(".sig")).toUtf8();

    // The download into T, its progress in the label.
    if (!downloadInto(url, paths.download, hooks))
        return -1;
    // Done: the label says so, unless the window is gone.
    if (!hooks.setLabel(DownloadDoneLabel()))
        return -1;
    // Only the vendor's own program is ever installed or started.
    if (!verifyDownload(paths.download, signatureUrl, publicKey)) {
        QFile::remove(paths.download);
        return -1;
    }
    makeExecutable(paths.download, paths.program);
    // The running program aside, the download in its place. Neither rename replaces a file; with an X left behind both fail and the unchanged
    // program is started again.
    RenameNoReplace(paths.program, paths.aside);
    RenameNoReplace(paths.download, paths.program);
    QFile::remove(paths.download);
    // The new program starts, and this one closes.
    hooks.startProgram(paths.program);
    hooks.closeWindow();
    return 0;
}
