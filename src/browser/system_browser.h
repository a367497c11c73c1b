// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Hands an address to the user's default web browser, or to the handler of its scheme, and
// returns at once. The address travels as one argument; no shell ever sees it.
void OpenInSystemBrowser(const QString &url);

// Replaces what OpenInSystemBrowser does (tests watch the hand-over with it); an empty function
// restores the desktop's handler. Returns the one replaced.
using SystemBrowserOpener = std::function<void(const QUrl &)>;
SystemBrowserOpener SetSystemBrowserOpener(SystemBrowserOpener opener);
