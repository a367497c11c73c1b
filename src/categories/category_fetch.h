// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "categories/category_answer.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ServerSettings;
class WorkerHub;

// A category answer as the worker read it: its bytes are gone, only the categories cross.
struct CategoryAnswer
{
    std::vector<CategoryEntry> entries;
    // The answer's text was not empty: it counts as the answer even when it holds no category.
    bool nonEmpty = false;
};

// Receives a category answer on the hub's thread while the worker waits, or null when the fetch
// failed.
using CategoryAnswerHandler = std::function<void(std::unique_ptr<CategoryAnswer> answer)>;

// The worker of one category request (runs on a worker thread of hub): fetches path from the
// current server, reads the answer's categories there and hands them to onAnswer. If the hub is
// closing, the answer is freed here unhandled; onAnswer finds out itself whether its receiver is
// still there.
void CategoryFetchThread(const QString &path, const ServerSettings &settings, WorkerHub &hub,
                         const CategoryAnswerHandler &onAnswer);
