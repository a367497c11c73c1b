// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <memory>

class ServerSettings;
class WorkerHub;
struct CategoryRequest;

// The worker of one category request (runs on a worker thread of hub): fetches request->path from
// the current server and hands the request and the answer to request->notifyWindow's
// OnCategoryResult, both null when the fetch failed. If the window is gone or the hub closing,
// everything is freed here unhandled.
void CategoryFetchThread(std::unique_ptr<CategoryRequest> request, const ServerSettings &settings, WorkerHub &hub);
