// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "net/http_get.h"

#include "net/curl_request.h"

#include <QFileInfo>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>

namespace {

thread_local const std::atomic<bool> *t_abortFlag = nullptr;

constexpr long kConnectTimeoutMs = 10000;
constexpr int kConnectRetries = 2;

struct Sink
{
    CURL *curl;
    QByteArray *buffer;
    qsizetype maxBytes;
    bool reserved = false;
};

size_t appendBody(char *data, size_t size, size_t count, void *userdata)
{
    auto *sink = static_cast<Sink *>(userdata);
    const size_t n = size * count;
    // The announced length was checked before the body; this catches the answer without one.
    // Returning short fails the transfer.
    if (BodyOverLimit(sink->buffer->size(), n, sink->maxBytes))
        return 0;
    if (!sink->reserved) {
        sink->reserved = true;
        curl_off_t length = -1;
        curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // Within the limit, but a lying server may never send it: the room claimed stays
        // bounded by what the limit allows anyway.
        if (length > 0)
            sink->buffer->reserve(static_cast<qsizetype>(std::min<curl_off_t>(length, sink->maxBytes)) + 2);
    }
    sink->buffer->append(data, static_cast<qsizetype>(n));
    return n;
}

} // namespace

QByteArray ProgramAgentName()
{
    static const QByteArray name = [] {
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        return exe.isEmpty() ? QByteArrayLiteral("quelvar") : QFileInfo(exe).completeBaseName().toUtf8();
    }();
    return name;
}

QByteArray WireUrl(const QString &host, const QString &path)
{
    QByteArray url = QByteArrayLiteral("http://") + host.toUtf8();
    const QByteArray raw = path.toUtf8();
    url.reserve(url.size() + raw.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : raw) {
        const auto b = static_cast<unsigned char>(ch);
        // A "#" would end the address for the transfer library, dropping the query after it.
        if (b == ' ' || b == '#' || b >= 0x80) {
            url += '%';
            url += hex[b >> 4];
            url += hex[b & 0x0F];
        } else {
            url += ch;
        }
    }
    return url;
}

void SetTransferAbortFlag(const std::atomic<bool> *flag)
{
    t_abortFlag = flag;
}

bool TransfersAborted()
{
    return t_abortFlag && t_abortFlag->load(std::memory_order_relaxed);
}

int HttpGet(const QString &host, const QString &path, QByteArray &buffer, const AnswerKind &kind)
{
    buffer.clear();
    if (TransfersAborted())
        return 0;
    CURL *curl = curl_easy_init();
    if (!curl)
        return -1;

    const QByteArray url = WireUrl(host, path);
    const QByteArray agent = ProgramAgentName();
    // Only what the HTTP layer adds by itself goes out: Host and the agent, no Accept.
    curl_slist *headers = curl_slist_append(nullptr, "Accept:");

    SetRequestOptions(curl, url, agent, headers, kConnectTimeoutMs, kind);
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    Sink sink {curl, &buffer, static_cast<qsizetype>(kind.maxBytes)};
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024L);

    const CURLcode code = PerformWithConnectRetries(curl, kConnectRetries, [&] {
        buffer.clear();
        sink.reserved = false;
    });

    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    if (code != CURLE_OK) {
        buffer.clear(); // whatever was read before the failure is dropped
        buffer.squeeze();
        return 0;
    }
    buffer.append('\0');
    buffer.append('\0');
    return 1;
}
