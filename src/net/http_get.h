// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "net/transfer_limits.h"

#include <QByteArray>
#include <QString>

#include <atomic>

// Blocking GET of http://host/path into buffer (which the caller hands in empty).
// 1: request sent and body read; the buffer holds the body as received plus two zero bytes, so it
//    reads as a zero-terminated byte text and as a zero-terminated UTF-16 text. The status is not
//    examined: an error page is an answer like any other.
// 0: the network layer failed (resolve, connect, send, or while reading), the transfer fell
//    below the low-speed limit (net/transfer_limits.h), ran past the deadline of its kind, or
//    the body would have been larger than the kind's maxBytes (announced or as sent; reading
//    stops there); the buffer is empty.
// -1: no request object could be made.
// host may carry a port; path begins with "/" and carries the query; kind is the answer's size
// limit and deadline, from net/transfer_limits.h. Runs on worker threads only.
int HttpGet(const QString &host, const QString &path, QByteArray &buffer, const AnswerKind &kind);

// The address as it goes on the wire: blanks, "#" and non-ASCII characters of the path are
// percent-encoded as UTF-8, every other character stays as it is.
QByteArray WireUrl(const QString &host, const QString &path);

// Name the program presents as its user agent: the executable's file name without extension.
QByteArray ProgramAgentName();

// Ties the transfers of the calling thread to an abort flag (null: none). Once the flag is set,
// a transfer in progress ends within about a second and new ones fail at once, so that closing
// the program never waits on a silent server. WorkerHub sets it for every worker it starts.
void SetTransferAbortFlag(const std::atomic<bool> *flag);
bool TransfersAborted();
