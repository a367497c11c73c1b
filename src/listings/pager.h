// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

constexpr int ItemsPerPage = 39;
constexpr int MaxPageCount = 99;

// Targets of a page change besides a page number n >= 1.
enum PageTarget { LastPage = -1, NextPage = -2, PrevPage = -3 };

struct PageState
{
    int page = 0; // counted from 1; 0: not known
    int count = 0; // 1..99; 0: not known
    bool operator==(const PageState &o) const { return page == o.page && count == o.count; }
};

// Page and page count from a listing's title "page/total", or nothing when the title is one of
// the addresses the browser shows while no titled page is there: "about:blank", an address with
// "//", any text with a "t", and an address without its scheme, which this engine reports for a
// page without a title ("127.0.0.1:8660/x").
std::optional<PageState> PageStateFromTitle(const QString &title);

// Pages for an item total: (total - 1) / 39 + 1, at least 1 and at most 99.
int PageCountFor(int total);

// The page a target leads to from the current state; no bounds are checked here.
int TargetPage(int target, const PageState &state);

struct PagerButtons
{
    bool first = false, prev = false, next = false, last = false;
    bool operator==(const PagerButtons &o) const
    {
        return first == o.first && prev == o.prev && next == o.next && last == o.last;
    }
};
PagerButtons PagerButtonsFor(const PageState &state);
// The entries of the page list, "第1页" to "第<count>页".
QStringList PageListTexts(int count);

// Address rewrites. Each keeps the kept part verbatim, escapes included; an address without the
// marker a rewrite looks for gives nothing, and the listing is left as it is.
std::optional<QString> RewriteTaobaoPage(const QString &address, int page, const QString &timestamp);
std::optional<QString> RewritePaipaiPage(const QString &query, int page, const QString &timestamp);
std::optional<QString> RewriteTaobaoSort(const QString &address, const QString &sortKey, const QString &timestamp);
std::optional<QString> RewritePaipaiSort(const QString &query, const QString &orderStyle, const QString &timestamp);
