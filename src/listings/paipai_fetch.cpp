// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "listings/paipai_fetch.h"

#include "app/fetch_requests.h"
#include "net/http_get.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"

namespace {
// std::function needs a copyable callable, so the owners travel behind a shared holder;
// whoever holds it last frees what is still in it.
struct PaipaiHandOver
{
    std::unique_ptr<QByteArray> body;
    std::unique_ptr<PaipaiRequest> request;
};
} // namespace

void PaipaiFetchThread(std::unique_ptr<PaipaiRequest> request, const ServerSettings &settings, WorkerHub &hub)
{
    QByteArray buffer;
    // A failed fetch leaves the buffer empty, which reads as an answer without results.
    HttpGet(settings.paipaiSearchHost, request->query ? *request->query : QString(), buffer);
    request->query.reset();
    auto handOver = std::make_shared<PaipaiHandOver>();
    const qsizetype end = buffer.indexOf('\0');
    handOver->body = std::make_unique<QByteArray>(end < 0 ? buffer : buffer.left(end));
    handOver->request = std::move(request);
    hub.deliver([handOver] {
        const QPointer<CQVRDlg> window = handOver->request->window;
        if (window)
            window->OnPaipaiResult(std::move(handOver->body), std::move(handOver->request));
    });
}
