// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "listings/paipai_fetch.h"

#include "listings/result_page.h"
#include "net/http_get.h"
#include "net/server_settings.h"
#include "net/transfer_limits.h"
#include "net/worker_hub.h"

void PaipaiFetchThread(const QString &query, const ServerSettings &settings, const ResultPageSettings &pageSettings,
                       WorkerHub &hub, const PaipaiPageHandler &onPage)
{
    QByteArray buffer;
    // A failed fetch leaves the buffer empty, which reads as an answer without results.
    const bool fetched = HttpGet(settings.paipaiSearchHost, query, buffer, kPaipaiAnswer) == 1;
    const qsizetype end = buffer.indexOf('\0');
    // Decoding, reading and composing are pure work on the answer's bytes: done here, not on
    // the window's thread. The page rides in a shared holder, as std::function must be copyable.
    auto page = std::make_shared<std::unique_ptr<QByteArray>>(std::make_unique<QByteArray>(
        PaipaiResultPage(QByteArrayView(buffer.constData(), end < 0 ? buffer.size() : end), pageSettings)));
    buffer = QByteArray();
    hub.deliver([page, fetched, onPage] { onPage(std::move(*page), fetched); });
}
