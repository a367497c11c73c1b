// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "update/update_jobs.h"

#include "net/worker_hub.h"
#include "update/update_download.h"
#include "update/update_signature.h"

#include <chrono>

namespace {
// Puts the blocking update work into lambdas that a WorkerHub runs as workers, and hands results
// back through the hub's deliver. Because the worker waits for each delivery, locals and the
// captured callbacks can be passed to it by reference. The hub and the settings are held as plain
// pointers, so both have to outlive the workers started here.
constexpr std::chrono::milliseconds kCleanupDelay {5000};
} // namespace

void StartVersionCheck(WorkerHub &hub, ServerSettings &settings, std::function<void(VersionStatus)> onStatus)
{
    WorkerHub *workers = &hub;
    ServerSettings *server = &settings;
    workers->start([workers, server, onStatus] {
        const VersionStatus status = RunVersionCheck(*server);
        workers->deliver([onStatus, status] { onStatus(status); });
    });
}

void StartUpdateDownload(WorkerHub &hub, const QString &programFile, const QString &serverUrl,
                         UpdateJobCallbacks callbacks)
{
    WorkerHub *workers = &hub;
    workers->start([workers, programFile, serverUrl, callbacks] {
        UpdateHooks hooks;
        hooks.setLabel = [workers, &callbacks](const QString &text) {
            bool shown = false;
            workers->deliver([&callbacks, &text, &shown] { shown = callbacks.showLabel(text); });
            return shown;
        };
        hooks.startProgram = StartProgram;
        hooks.closeWindow = [workers, &callbacks] { workers->deliver([&callbacks] { callbacks.closeWindow(); }); };
        // Each nonzero return comes before the closeWindow hook, so one job never asks for both.
        // Zero also covers failed renames, where the old program is started again.
        if (UpdateDownloadThread(programFile, serverUrl, VendorPublicKey(), hooks) != 0)
            workers->deliver([&callbacks] { callbacks.failed(); });
    });
}

void StartStartupCleanup(WorkerHub &hub, const QString &programFile)
{
    if (!SelfUpdateBuild())
        return; // nothing beside a packaged program is ours to remove
    WorkerHub *workers = &hub;
    workers->start([workers, programFile] {
        if (workers->sleepFor(kCleanupDelay))
            RemoveUpdateLeftover(programFile);
    });
}
