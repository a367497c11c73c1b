// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QString>
#include <QStringView>

// A value from a Paipai answer as it goes into a result page as text, its markup reduced to what
// a keyword highlight needs: the inline tags span, b, em and font, with a class attribute and, on
// font, a color attribute, each tag written afresh and closed within the value. Every other tag,
// comment and attribute is dropped (the text between tags stays); the content of elements that
// hold no text (script, style, iframe and the like) goes with them. A "<" that starts no tag
// becomes "&lt;". Entity references stay as they are.
QString InlineMarkup(QStringView value);
