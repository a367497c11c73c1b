// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "catalogue.h"
#include "text.h"

#include <optional>
#include <string>

namespace quelvar::server {

// Limits beyond which a query is a bad request rather than a search.
constexpr std::size_t MaxKeywordCharacters = 256;
constexpr std::size_t MaxAreaNames = 64;
constexpr std::int64_t MaxPageNumber = 1000000000;
constexpr int ItemsPerListingPage = 39;
constexpr int MaxPaipaiPageSize = 100;

// Both query forms of the Taobao listing page ("/taobao/tbk_items.php"). A number that cannot
// be read counts as absent; only values beyond the limits above give nullopt and a reason.
std::optional<GoodsQuery> parseTaobaoListing(const RawQuery &query, std::string *reason);

// The Paipai search ("/xml?..."): sClassid, OrderStyle, PageSize, Address, BeginPrice,
// EndPrice, KeyWord, PageNum; every other parameter is passed over.
std::optional<GoodsQuery> parsePaipaiSearch(const RawQuery &query, std::string *reason);

} // namespace quelvar::server
