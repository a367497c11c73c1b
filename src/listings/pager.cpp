// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "listings/pager.h"

#include "net/request_text.h"
#include "text/wtoi.h"

#include <QRegularExpression>

#include <climits>

namespace {

// host[:port]/... or host:port alone: what the engine reports as the title of an untitled page.
bool looksLikeSchemelessAddress(const QString &title)
{
    static const QRegularExpression address(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9]("
                                                           "?:[A-Za-z0-9-]*[A-Za-z0-9])?)*(?::[0-9]+)?(?:[/?#]|$)"));
    if (!address.match(title).hasMatch())
        return false;
    // A page title "3/120" would match "3" followed by "/": an address has a dot or a port
    // before its path, or is a single name followed by a path that is not a number.
    const qsizetype end = title.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    const QStringView host = QStringView(title).left(end < 0 ? title.size() : end);
    return host.contains(u'.') || host.contains(u':');
}

std::optional<QString> cutBefore(const QString &address, QStringView marker)
{
    const qsizetype i = address.indexOf(marker);
    if (i < 0)
        return std::nullopt;
    return address.left(i);
}

// The value between "<name>=" at the first name and the start of the next marker replaced.
std::optional<QString> replaceBetween(const QString &address, QStringView name, QStringView next, const QString &value)
{
    const qsizetype i = address.indexOf(name);
    const qsizetype j = address.indexOf(next);
    if (i < 0 || j < 0 || j < i + name.size() + 1)
        return std::nullopt;
    return address.left(i + name.size() + 1) + value + address.mid(j);
}

} // namespace

std::optional<PageState> PageStateFromTitle(const QString &title)
{
    if (title.contains(u"//") || title.contains(u't') || looksLikeSchemelessAddress(title))
        return std::nullopt;
    const qsizetype s = title.indexOf(u'/');
    PageState state;
    state.page = Wtoi(s < 0 ? QStringView() : QStringView(title).left(s));
    const int total = Wtoi(s < 0 ? QStringView(title) : QStringView(title).mid(s + 1));
    state.count = PageCountFor(total);
    return state;
}

int PageCountFor(int total)
{
    // In 64 bits: the lowest total must not overflow on the way.
    const long long pages = (static_cast<long long>(total) - 1) / ItemsPerPage + 1;
    if (pages >= 100)
        return MaxPageCount;
    // A negative total would give a count below one, and the last page a negative number.
    return pages < 1 ? 1 : static_cast<int>(pages);
}

int TargetPage(int target, const PageState &state)
{
    switch (target) {
    case LastPage:
        return state.count;
    // A title may carry any page number: the steps stop at the ends of int instead of wrapping.
    case NextPage:
        return state.page == INT_MAX ? INT_MAX : state.page + 1;
    case PrevPage:
        return state.page == INT_MIN ? INT_MIN : state.page - 1;
    default:
        return target;
    }
}

PagerButtons PagerButtonsFor(const PageState &st)
{
    if (st.page == 0 || st.count == 1)
        return {false, false, false, false};
    if (st.page == 1)
        return {false, false, true, true};
    if (st.page == st.count)
        return {true, true, false, false};
    return {true, true, true, true};
}

QStringList PageListTexts(int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out.append(FormatPath(u"第%d页", {i}));
    return out;
}

std::optional<QString> RewriteTaobaoPage(const QString &address, int page, const QString &timestamp)
{
    const auto kept = cutBefore(address, u"page_no");
    if (!kept)
        return std::nullopt;
    return *kept + FormatPath(u"page_no=%d&timestamp=%s", {page, timestamp});
}

std::optional<QString> RewritePaipaiPage(const QString &query, int page, const QString &timestamp)
{
    const auto kept = cutBefore(query, u"PageNum");
    if (!kept)
        return std::nullopt;
    return *kept + FormatPath(u"PageNum=%d&t=%s", {page, timestamp});
}

std::optional<QString> RewriteTaobaoSort(const QString &address, const QString &sortKey, const QString &timestamp)
{
    const auto sorted = replaceBetween(address, u"sort", u"&keyword", sortKey);
    if (!sorted)
        return std::nullopt;
    return RewriteTaobaoPage(*sorted, 1, timestamp);
}

std::optional<QString> RewritePaipaiSort(const QString &query, const QString &orderStyle, const QString &timestamp)
{
    const auto sorted = replaceBetween(query, u"OrderStyle", u"&PageSize", orderStyle);
    if (!sorted)
        return std::nullopt;
    return RewritePaipaiPage(*sorted, 1, timestamp);
}
