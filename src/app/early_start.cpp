// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/early_start.h"

#include "app/pictures.h"
#include "browser/browser_setup.h"

#include <QFontDatabase>
#include <QWebEngineProfile>

#include <thread>

void StartBeforeWindow()
{
    StartDecodingPictures();
    // The font database (fontconfig's first load) fills while the engine's start keeps the window
    // thread busy; the first control's text would otherwise wait for it on the window thread.
    std::thread fonts([] { QFontDatabase::families(); });
    PrepareBrowserProfile(QWebEngineProfile::defaultProfile());
    fonts.join();
}
