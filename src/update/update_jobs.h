// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "update/version_check.h"

#include <QString>

#include <functional>

class ServerSettings;
class WorkerHub;

// The version check, the update download and the start-up clean-up as workers of a hub. Each
// reports through callbacks that run on the hub's thread while the worker waits; a callback finds
// out itself whether its receiver is still there.

// Asks the server for its version and hands the status to onStatus.
void StartVersionCheck(WorkerHub &hub, ServerSettings &settings, std::function<void(VersionStatus)> onStatus);

struct UpdateJobCallbacks
{
    // Shows a text in the version label; false when the window is gone, which ends the download
    // before anything is replaced.
    std::function<bool(const QString &)> showLabel;
    // Ends the running program through the window's normal close, once the new one runs.
    std::function<void()> closeWindow;
    // The download ended without replacing the program.
    std::function<void()> failed;
};

// Downloads the update of programFile from serverUrl, checks it and puts it in place.
void StartUpdateDownload(WorkerHub &hub, const QString &programFile, const QString &serverUrl,
                         UpdateJobCallbacks callbacks);

// A while after start-up, removes what a finished update left beside programFile; the program's
// end wakes it early, and it then does nothing.
void StartStartupCleanup(WorkerHub &hub, const QString &programFile);
