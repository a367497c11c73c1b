// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// Everything the browser engine needs before the application object is made: its sandbox
// setting when run as root, its command-line switches, the URL schemes of our own.
void PrepareBrowserEngine();
