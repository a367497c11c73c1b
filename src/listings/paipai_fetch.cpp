// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "listings/paipai_fetch.h"

#include "app/fetch_requests.h"
#include "listings/result_page.h"
#include "net/http_get.h"
#include "net/server_settings.h"
#include "net/transfer_limits.h"
#include "net/worker_hub.h"

namespace {
// std::function needs a copyable callable, so the owners travel behind a shared holder;
// whoever holds it last frees what is still in it.
struct PaipaiHandOver
{
    std::unique_ptr<QByteArray> page;
    std::unique_ptr<PaipaiRequest> request;
};
} // namespace

void PaipaiFetchThread(std::unique_ptr<PaipaiRequest> request, const ServerSettings &settings,
                       const ResultPageSettings &pageSettings, WorkerHub &hub)
{
    QByteArray buffer;
    // A failed fetch leaves the buffer empty, which reads as an answer without results.
    HttpGet(settings.paipaiSearchHost, request->query ? *request->query : QString(), buffer, kPaipaiAnswerLimit);
    request->query.reset();
    const qsizetype end = buffer.indexOf('\0');
    auto handOver = std::make_shared<PaipaiHandOver>();
    // Decoding, reading and composing are pure work on the answer's bytes: done here, not on
    // the window's thread.
    handOver->page = std::make_unique<QByteArray>(
        PaipaiResultPage(QByteArrayView(buffer.constData(), end < 0 ? buffer.size() : end), pageSettings));
    buffer = QByteArray();
    handOver->request = std::move(request);
    hub.deliver([handOver] {
        const QPointer<CQVRDlg> window = handOver->request->window;
        if (window)
            window->OnPaipaiPage(std::move(handOver->page), std::move(handOver->request));
    });
}
