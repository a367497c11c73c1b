// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArray>
#include <QString>

// The request headers every listing navigation carries, as the vendor server has always been
// sent them: "\r\nReferer:quelvar\r\n\r\n".
QString ListingHeaders();

// The Referer value that goes on the wire. The browser engine removes a Referer that is not a
// URL, so the bare word of ListingHeaders() cannot be sent; its origin form is the nearest one
// the engine passes unchanged, and the vendor server accepts both.
QByteArray ListingReferer();

// The page a Paipai category tab shows until its result arrives: GB2312 bytes, no charset named.
QByteArray LoadingPage();

// The progress bar's position for a progress event: progress * 100 / progressMax, truncated;
// 0 at the end of loading (progress -1) and when there is no usable maximum.
int ProgressPosition(int progress, int progressMax);

// Title text while every browser slot is taken and one more tab was asked for.
QString AllSlotsInUseText();
