// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "catalogue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelvar::server {

// The words of the two marketplaces' search queries, in one place.

struct SellerLocation
{
    const char *province;
    const char *city; // "" when the seller names only the province (or country)
};
// Every location a demo seller may have: the cities and provinces of the program's location
// list, plus the cities and countries that its region groups stand for.
const std::vector<SellerLocation> &sellerLocations();

// An area value: one name, a comma list, or a region group name ("江浙沪"), into names.
std::vector<std::string> expandArea(std::string_view area);

// "1heart".."5heart", "1diamond".., "1crown".., "1goldencrown".. as levels 1..20.
std::optional<int> creditLevelFromName(std::string_view name);
std::string creditLevelName(int level);

std::optional<SortOrder> sortFromKey(std::string_view key); // the Taobao "sort" values
SortOrder sortFromOrderStyle(std::string_view code); // the Paipai "OrderStyle" codes

struct FlagParameter
{
    const char *name;
    GoodsFlag flag;
    const char *label;
};
const std::vector<FlagParameter> &flagParameters();

struct TopCategory
{
    const char *cid;
    const char *name;
    const char *children; // sub-category names, separated by "|"
};
// The top level of the Taobao tree, in display order.
const std::vector<TopCategory> &taobaoTopCategories();

} // namespace quelvar::server
