// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/category_fetch.h"

#include "net/http_get.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"

void CategoryFetchThread(const QString &path, const ServerSettings &settings, WorkerHub &hub,
                         const CategoryAnswerHandler &onAnswer)
{
    auto buffer = std::make_unique<QByteArray>();
    // The server is read now: a server switch during the request does not change this one.
    if (HttpGet(settings.serverHost(), path, *buffer) != 1)
        buffer.reset();
    // std::function needs a copyable callable: the answer rides in a shared holder, and whoever
    // holds it last frees what is still in it.
    auto held = std::make_shared<std::unique_ptr<QByteArray>>(std::move(buffer));
    hub.deliver([held, onAnswer] { onAnswer(std::move(*held)); });
}
