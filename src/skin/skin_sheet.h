// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArray>
#include <QString>

// The skin is a style sheet kept as a resource. Qt applies a sheet it cannot parse as no sheet
// at all but complains on stderr; a skin that is not sound is therefore left out before Qt sees
// it, and the program keeps the system look without a word.

// The sheet's text when `bytes` is usable as a skin: valid UTF-8, at least one rule, every
// comment and string closed, braces balanced, every block preceded by a selector and no text
// after the last block. Otherwise an empty string.
QString SkinSheetText(const QByteArray &bytes);
