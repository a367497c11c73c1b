// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// What the download and replacement needs from the window and the system. The window's parts
// run on the window thread while the worker waits.
struct UpdateHooks
{
    // Shows a text in the version label; false when the window is gone or closing, which ends
    // the worker before anything is replaced.
    std::function<bool(const QString &)> setLabel;
    // Starts the program file as a new process without arguments; a failure is ignored.
    std::function<bool(const QString &)> startProgram;
    // Ends the running program through the window's normal close.
    std::function<void()> closeWindow;
};

// Download and replacement, on a worker thread. Gets the running program file, the current
// server's base URL ("http://host[:port]") and the vendor's raw public key. The update file is
// serverUrl + "/taobao/qvr.exe", its signature serverUrl + "/taobao/qvr.exe.sig".
// 0: came to the end (the window was closed); -1: ended early, the program file untouched.
int UpdateDownloadThread(const QString &programFile, const QString &serverUrl, const QByteArray &publicKey,
                         const UpdateHooks &hooks);

// The clean-up of a start: removes the "del.dat" beside the program file if it is there.
void RemoveUpdateLeftover(const QString &programFile);

// Starts a program file as a new detached process: the path is the program, never a command
// line, and no argument is passed.
bool StartProgram(const QString &programFile);

// Renames without ever replacing: fails when the target exists.
bool RenameNoReplace(const QString &from, const QString &to);

// "已下载 %d K": whole kilobytes of an unsigned 32-bit byte count.
QString DownloadedLabel(quint32 bytes);
QString DownloadDoneLabel();
