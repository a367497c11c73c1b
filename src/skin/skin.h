// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QString>

class CQVRDlg;

// Gives the program its look, once, at start. Always succeeds; without a usable skin the
// window keeps the system's look.
bool LoadSkin(CQVRDlg *window);

// Attaches the style sheet held in the Qt resource `resource` to the whole application, if
// the application has no sheet yet and the resource is a sound sheet. Reads nothing but the
// resource and writes nothing. Returns whether the sheet was attached.
bool AttachSkinResource(const QString &resource);
