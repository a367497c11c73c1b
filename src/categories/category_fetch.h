// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class ServerSettings;
class WorkerHub;

// Receives a category answer on the hub's thread while the worker waits: the answer's bytes
// followed by two zero bytes, or null when the fetch failed.
using CategoryAnswerHandler = std::function<void(std::unique_ptr<QByteArray> answer)>;

// The worker of one category request (runs on a worker thread of hub): fetches path from the
// current server and hands the answer to onAnswer. If the hub is closing, the answer is freed
// here unhandled; onAnswer finds out itself whether its receiver is still there.
void CategoryFetchThread(const QString &path, const ServerSettings &settings, WorkerHub &hub,
                         const CategoryAnswerHandler &onAnswer);
