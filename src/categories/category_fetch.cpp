// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/category_fetch.h"

#include "net/http_get.h"
#include "net/server_settings.h"
#include "net/transfer_limits.h"
#include "net/worker_hub.h"

void CategoryFetchThread(const QString &path, const ServerSettings &settings, WorkerHub &hub,
                         const CategoryAnswerHandler &onAnswer)
{
    std::unique_ptr<CategoryAnswer> answer;
    {
        auto buffer = std::make_unique<QByteArray>();
        // The server is read now: a server switch during the request does not change this one.
        if (HttpGet(settings.serverHost(), path, *buffer, kCategoryAnswer) == 1) {
            // Read here, off the window thread; the buffer ends in two zero bytes, so it reads
            // as a zero-terminated UTF-8 text. The bytes go before the hand-over.
            answer = std::make_unique<CategoryAnswer>();
            answer->nonEmpty = buffer->constData()[0] != 0;
            answer->entries = ReadCategoryAnswer(buffer->constData());
        }
    }
    // std::function needs a copyable callable: the answer rides in a shared holder, and whoever
    // holds it last frees what is still in it.
    auto held = std::make_shared<std::unique_ptr<CategoryAnswer>>(std::move(answer));
    hub.deliver([held, onAnswer] { onAnswer(std::move(*held)); });
}
