// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// What can run before or beside the making of the main window: its pictures are decoded on a
// thread of their own, and the font database is filled on another while the browser engine
// starts on the window thread. The window's controls then find both ready. Call once the
// application object exists, before the window is made.
void StartBeforeWindow();
