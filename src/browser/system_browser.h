// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Hands an address to the user's default web browser, or to the handler of its scheme, and
// returns at once. The address travels as one argument; no shell ever sees it. False when
// nothing could take it (a desktop without a browser or a launcher for it): the caller says so.
bool OpenInSystemBrowser(const QString &url);

// Replaces what OpenInSystemBrowser does (tests watch the hand-over with it); an empty function
// restores the desktop's handler. Returns the one replaced.
using SystemBrowserOpener = std::function<bool(const QUrl &)>;
SystemBrowserOpener SetSystemBrowserOpener(SystemBrowserOpener opener);

// Title text after an address could not be handed to the system's browser.
QString SystemBrowserFailedText();
