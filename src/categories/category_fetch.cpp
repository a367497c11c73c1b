// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/category_fetch.h"

#include "app/fetch_requests.h"
#include "net/http_get.h"
#include "net/server_settings.h"
#include "net/transfer_limits.h"
#include "net/worker_hub.h"

namespace {
// What crosses to the window thread. std::function needs a copyable callable, so the owners
// travel behind a shared holder; whoever holds it last frees what is still in it.
struct CategoryHandOver
{
    QPointer<CQVRDlg> window;
    std::unique_ptr<CategoryRequest> request;
    std::unique_ptr<QByteArray> buffer;
};
} // namespace

void CategoryFetchThread(std::unique_ptr<CategoryRequest> request, const ServerSettings &settings, WorkerHub &hub)
{
    auto handOver = std::make_shared<CategoryHandOver>();
    handOver->window = request->notifyWindow;
    auto buffer = std::make_unique<QByteArray>();
    // The server is read now: a server switch during the request does not change this one.
    if (HttpGet(settings.serverHost(), request->path, *buffer, kCategoryAnswerLimit) == 1) {
        handOver->request = std::move(request);
        handOver->buffer = std::move(buffer);
    }
    // On failure the request and the buffer stay here and go when the worker ends.
    hub.deliver([handOver] {
        if (handOver->window)
            handOver->window->OnCategoryResult(std::move(handOver->request), std::move(handOver->buffer));
    });
}
