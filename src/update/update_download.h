// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "net/transfer_limits.h"

#include <QByteArray>
#include <QString>

#include <functional>

struct UpdatePaths;

// What the download and replacement needs from the window and the system. The window's parts
// run on the window thread while the worker waits.
struct UpdateHooks
{
    // Shows a text in the version label; false when the window is gone or closing, which ends
    // the worker before anything is replaced.
    std::function<bool(const QString &)> setLabel;
    // Starts the program file as a new process without arguments; false when it could not.
    std::function<bool(const QString &)> startProgram;
    // Ends the running program through the window's normal close.
    std::function<void()> closeWindow;
};

// Download and replacement, on a worker thread. Gets the running program file, the current
// server's base URL ("http://host[:port]") and the vendor's raw public key. The update file is
// serverUrl + "/taobao/qvr.exe", its signature serverUrl + "/taobao/qvr.exe.sig".
// 0: came to the end (the window was closed); -1: ended early, the program file untouched (or
// put back, when the new program could not be started).
// A file of more than maxBytes (announced or as sent) ends the download as a network error
// does, and is removed.
int UpdateDownloadThread(const QString &programFile, const QString &serverUrl, const QByteArray &publicKey,
                         const UpdateHooks &hooks, qint64 maxBytes = kProgramFileLimit);

// The clean-up of a start: removes the "del.dat" and the "temp.dat" beside the program file,
// never following a link. Does nothing while a download of this process runs.
void RemoveUpdateLeftover(const QString &programFile);

// Whether this build replaces its own program file (the build setting QUELVAR_SELF_UPDATE).
// A packaged program is off: its file belongs to the package manager.
bool SelfUpdateBuild();

// What a press of 更新程序 does: a program that may not replace itself sends the user to the
// vendor site, every time; one that may downloads, unless a download already runs.
enum class UpdatePress { Download, Ignore, OpenVendorSite };
UpdatePress DecideUpdatePress(bool selfUpdate, bool downloadRunning);

// Starts a program file as a new detached process: the path is the program, never a command
// line, and no argument is passed.
bool StartProgram(const QString &programFile);

// Renames without ever replacing: fails when the target exists.
bool RenameNoReplace(const QString &from, const QString &to);

// Puts the checked download T in the program's place and keeps the program as X. Nothing
// changes when an X is left behind; false when the program was not replaced.
bool InstallDownload(const UpdatePaths &paths);

// "已下载 %d K": whole kilobytes of an unsigned 32-bit byte count.
QString DownloadedLabel(quint32 bytes);
QString DownloadDoneLabel();
// The label after a download that ended without installing: the file broke off (or could not be
// kept), or it is not the vendor's program.
QString DownloadBrokenLabel();
QString UpdateRejectedLabel();
// The label after the installed program could not be started and the running one was put back.
QString UpdateStartFailedLabel();
