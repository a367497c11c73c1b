// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class ServerSettings;
class WorkerHub;
struct ResultPageSettings;

// Receives a Paipai result page on the hub's thread while the worker waits; fetched is false when
// the page stands for an answer that never came (no connection, a broken or oversized answer).
using PaipaiPageHandler = std::function<void(std::unique_ptr<QByteArray> page, bool fetched)>;

// The worker of one Paipai search (runs on a worker thread of hub): fetches query from the Paipai
// search host, makes the result page from the answer (the bytes up to the first zero byte, empty
// when the fetch failed) with the given addresses, and hands the page to onPage. The page is made
// here so that the window's thread only writes it. If the hub is closing, the page is freed here.
void PaipaiFetchThread(const QString &query, const ServerSettings &settings, const ResultPageSettings &pageSettings,
                       WorkerHub &hub, const PaipaiPageHandler &onPage);
