// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "net/curl_request.h"

#include "net/transfer_limits.h"

namespace {
// Called by libcurl about once a second even on an idle connection: the only way to end a
// transfer to a server that accepted and went silent.
int checkAbort(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return TransfersAborted() ? 1 : 0;
}
} // namespace

void SetRequestOptions(CURL *curl, const QByteArray &url, const QByteArray &agent, curl_slist *headers,
                       long connectTimeoutMs, const AnswerKind &kind)
{
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkAbort);
    // Ends in CURLE_OPERATION_TIMEDOUT after the connect, which is no connect failure: not retried.
    const LowSpeedLimit slow = ActiveLowSpeedLimit();
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, slow.bytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, slow.seconds);
    // The whole transfer, connect included; also CURLE_OPERATION_TIMEDOUT, and only a connect
    // that never completed is tried again.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(ActiveDeadline(kind).count()));
    // Refuses an announced length over the limit before any of the body is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kind.maxBytes));
}

bool IsConnectFailure(CURLcode code, CURL *curl)
{
    if (code == CURLE_COULDNT_CONNECT)
        return true;
    if (code == CURLE_OPERATION_TIMEDOUT) {
        curl_off_t connected = 0;
        curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
        return connected == 0;
    }
    return false;
}
