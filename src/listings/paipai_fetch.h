// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <memory>

class ServerSettings;
class WorkerHub;
struct PaipaiRequest;

// The worker of one Paipai search (runs on a worker thread of hub): fetches the request's query
// from the Paipai search host, frees the query, and hands the answer (the bytes up to the first
// zero byte, empty when the fetch failed) and the request to the window's OnPaipaiResult. If the
// window is gone or the hub closing, both are freed here unhandled.
void PaipaiFetchThread(std::unique_ptr<PaipaiRequest> request, const ServerSettings &settings, WorkerHub &hub);
