// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <memory>

class ServerSettings;
class WorkerHub;
struct PaipaiRequest;
struct ResultPageSettings;

// The worker of one Paipai search (runs on a worker thread of hub): fetches the request's query
// from the Paipai search host, frees the query, makes the result page from the answer (the bytes
// up to the first zero byte, empty when the fetch failed) with the given addresses, and hands the
// page and the request to the window's OnPaipaiPage. The page is made here so that the window's
// thread only writes it. If the window is gone or the hub closing, both are freed here unhandled.
void PaipaiFetchThread(std::unique_ptr<PaipaiRequest> request, const ServerSettings &settings,
                       const ResultPageSettings &pageSettings, WorkerHub &hub);
