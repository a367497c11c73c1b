// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArrayList>

#include <vector>

class QWebEngineProfile;

// Everything the browser engine needs before the application object is made: its sandbox
// setting when run as root, drawing without GL, the URL schemes of our own.
void PrepareBrowserEngine();

// The drawing part of it: browser views draw through the engine's software compositor and the
// process makes no GL context at all. Before the application object is made.
void UseSoftwareDrawing();

// The engine's switches of the program: its process model, and Simplified Chinese for the
// engine's own pages (error pages and their buttons) whatever the user's locale.
QByteArrayList BrowserEngineFlags();

// The language the engine's own pages and the Accept-Language header use.
inline constexpr char kBrowserLanguage[] = "zh-CN";

// What a profile of the program's browsers is set to before its first page: Simplified Chinese
// in the Accept-Language header, and no page icons fetched (the tabs show the program's own
// pictures). Cheap to repeat.
void PrepareBrowserProfile(QWebEngineProfile *profile);

// The arguments the application object is made with: the given ones, then "--webEngineArgs" and
// the engine switches, which the engine alone reads. Switches in the environment would also reach
// every program started from ours; these do not. Keep the object alive as long as the
// application object, which holds on to argc and argv.
class BrowserEngineArguments
{
public:
    BrowserEngineArguments(int argc, char **argv, const QByteArrayList &flags = BrowserEngineFlags());
    int &argc() { return m_argc; }
    char **argv() { return m_argv.data(); }

private:
    QByteArrayList m_storage;
    std::vector<char *> m_argv;
    int m_argc = 0;
};
