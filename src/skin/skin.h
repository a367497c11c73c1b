// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

class CQVRDlg;

// Gives the program its look, once, at start. Always succeeds; without a usable skin the
// window keeps the system's look.
bool LoadSkin(CQVRDlg *window);
