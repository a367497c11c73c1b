// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "net/http_get.h"
#include "net/transfer_limits.h"

#include <QByteArray>

#include <curl/curl.h>

// What every GET of ours sets on a libcurl handle: plain HTTP GET of url, the program's name as
// agent and no added header (libcurl's own Accept is removed through headers), no redirect,
// the connect time-out, the low-speed limit, the deadline of the answer's kind, the abort check
// of the calling thread's transfers, and the refusal of an answer that announces more than the
// kind's maxBytes. An answer without a length
// is for the write callback to stop: see BodyOverLimit. headers and agent must outlive the
// transfer.
void SetRequestOptions(CURL *curl, const QByteArray &url, const QByteArray &agent, curl_slist *headers,
                       long connectTimeoutMs, const AnswerKind &kind);

// Whether a body that has reached received bytes, with more bytes arriving, goes past maxBytes.
inline bool BodyOverLimit(qint64 received, size_t more, qint64 maxBytes)
{
    return static_cast<quint64>(more) > static_cast<quint64>(maxBytes - received);
}

// A connect that failed or timed out before any connection was made: the kind worth another try.
bool IsConnectFailure(CURLcode code, CURL *curl);

// Performs the transfer, trying again after a connect failure up to retries more times.
// beforeEach runs before every attempt (to reset what a failed attempt left behind).
template<typename Reset>
CURLcode PerformWithConnectRetries(CURL *curl, int retries, Reset beforeEach)
{
    CURLcode code = CURLE_OK;
    for (int attempt = 0; attempt <= retries; ++attempt) {
        beforeEach();
        code = curl_easy_perform(curl);
        if (code == CURLE_OK || !IsConnectFailure(code, curl) || TransfersAborted())
            break;
    }
    return code;
}
