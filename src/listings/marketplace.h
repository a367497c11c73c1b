// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// The two marketplaces a listing comes from. A Taobao listing is a page of the vendor server the
// browser loads; a Paipai listing is a page the program writes from a fetched answer.
enum class Marketplace { None, Taobao, Paipai };
