// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QStringView>

// The leading integer of a text, read the way wtoi reads it: optional white space, an optional
// sign, then decimal digits up to the first other character; 0 when there are no digits. A value
// beyond the range of int is clamped to its nearest end instead of overflowing.
int Wtoi(QStringView text);
