// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "listings/result_page.h"

#include "build_settings.h"
#include "listings/inline_markup.h"
#include "text/gbk.h"

// Builds a Paipai result page as GBK bytes from a fetched answer. PaipaiResultPage decodes the
// answer and reads its records, appendItem writes each record as one block following the
// itemPieces table, and ComposeResultPage sets the encoded body between pageHead and pageFoot.
// Hosts and counter addresses come in through ResultPageSettings, with fromBuild supplying the
// build's own. The functions here change no shared state, which lets a worker thread make the
// page.
ResultPageSettings ResultPageSettings::fromBuild()
{
    // The values are matched by position, so their order must follow the members of
    // ResultPageSettings. All six are text: two swapped ones would still compile and send links to
    // the wrong host.
    return {QStringLiteral(QUELVAR_SHOP_HOST),        QStringLiteral(QUELVAR_IMAGE_HOST),
            QStringLiteral(QUELVAR_QQSTATUS_HOST),    QStringLiteral(QUELVAR_COUNTER_SCRIPT_URL),
            QStringLiteral(QUELVAR_COUNTER_HOME_URL), QStringLiteral(QUELVAR_COUNTER_IMAGE_URL)};
}

// PageStateFromTitle can read the title: "1/4000" gives page 1 and (4000 - 1) / 39 + 1 = 103
// pages, capped at 99. The declared charset must agree with the bytes TextToGbk makes for the
// body.
QByteArray pageHead()
{
    static const QByteArray head = QByteArrayLiteral(
        "<html><title>1/4000</title><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=GB2312\" />"
        // The page shows a third party's values: pictures over the web and the page's own
        // styles load, nothing else does (no script, frame, form, plug-in or font).
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src http: https:; "
        "style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\" />"
        "<style>"
        "body{border:1px sold #435455;SCROLLBAR-HIGHLIGHT-COLOR: #ffffff; SCROLLBAR-SHADOW-COLOR: #cccccc; "
        "SCROLLBAR-3DLIGHT-COLOR:#9EB0FA; SCROLLBAR-ARROW-COLOR:#330000;SCROLLBAR-FACE-COLOR:#9EB0FA; "
        "SCROLLBAR-TRACK-COLOR:#f6f6f6;SCROLLBAR-3DSHADOW-COLOR:#ffffff;SCROLLBAR-DARKSHADOW-COLOR:#9EB0FA;}"
        ".li{height:285px;width:210px;float:left;margin:6px 1px 0 5px;}"
        ".h{color:#ff2900;}"
        ".div_pic{width:210px;height:160px;border:1px solid #d9d9d9;overflow:hidden;text-align:center;"
        "background-color:#FFFFFF;cursor:pointer;}"
        ".div_pic img{border:0px;}"
        ".div_title{width:210px;height:42px;padding-top:6px;line-height:18px;}"
        "a{color:#0063DC;text-decoration:none;}"
        "a:hover{color:#ff6600;text-decoration:underline;}"
        ".div_price{float:left;width:90px;padding-bottom:4px;}"
        ".b{font-weight:bold;font-size:16px;color:#FF2900;}"
        ".div_30{width:auto;padding-bottom:4px;padding-top:3px;text-align:right;color:#404040;}"
        ".div_nick{width:130px;float:left;white-space: nowrap;overflow:hidden}"
        ".div_local{width:auto;color:#404040;text-align:right;}"
        "img{border:0px}"
        ".qqstatus{float:right}"
        "</style></head><body leftMargin=0  topMargin=0 style=\"color:#404040;font-size:12px;width:100%; "
        "border-width=0;\">");
    return head;
}

// Closes the body and html elements that pageHead leaves open. The policy in the head allows no
// script source, so the counter relies on the noscript part, which a browser treats as markup once
// scripts are off for the page. The addresses go in unescaped and must already suit a quoted
// attribute. The alt text uses character references, keeping the fixed part plain ASCII.
QByteArray pageFoot(const ResultPageSettings &s)
{
    return "<div style=\"display:none\"><script language=\"javascript\" type=\"text/javascript\" src=\""
        + TextToGbk(s.counterScriptUrl) + "\"></script><noscript><a href=\"" + TextToGbk(s.counterHomeUrl)
        + "\"><img alt=\"&#x6211;&#x8981;&#x5566;&#x514D;&#x8D39;&#x7EDF;&#x8BA1;\" src=\""
        + TextToGbk(s.counterImageUrl) + "\" style=\"border:none\" /></a></noscript></div></body></html>";
}

// Body for an answer without the results marker. A failed fetch ends here too, as its empty buffer
// has no marker, hence the hint about the network.
QString notFoundPage()
{
    return QString::fromUtf16(
        u"<div style=\"margin-top:100px;text-align:center;\"><p>抱歉，未找到您要搜索的商品。</p>"
        u"<p>提示一下</p><p>关键字是否合适？</p><p>价格范围是否合理？</p><p>网络是否通畅？</p></div>");
}

// Escapes a value for a place between double quotes: a"b&c becomes a&quot;b&amp;c. Single quotes
// pass unchanged, so the surrounding attribute must use double ones.
QString AttributeValue(const QString &value)
{
    qsizetype i = 0;
    const qsizetype n = value.size();
    while (i < n && value[i] != u'&' && value[i] != u'"' && value[i] != u'<' && value[i] != u'>')
        ++i;
    // Most of the work is saved for a value with nothing to escape: it is returned as it is,
    // without building a new string.
    if (i == n)
        return value;
    QString out;
    out.reserve(n + 16);
    out.append(QStringView(value).left(i));
    for (; i < n; ++i) {
        switch (value[i].unicode()) {
        case u'&':
            out.append(u"&amp;");
            break;
        case u'"':
            out.append(u"&quot;");
            break;
        case u'<':
            out.append(u"&lt;");
            break;
        case u'>':
            out.append(u"&gt;");
            break;
        default:
            out.append(value[i]);
            break;
        }
    }
    return out;
}

namespace {
// What goes after a fixed piece of the block of one result.
enum class Value {
    Link,
    Img,
    Text,
    Money,
    Expressprice,
    ShopHost,
    Shoplink,
    Nick,
    ImageHost,
    CreditIcon,
    Addr,
    Commid,
    QqStatusHost,
    // Marks the closing piece, after which appendItem stops.
    None
};

struct Piece
{
    const char16_t *fixed;
    Value value;
};

// The block of one result: each fixed piece, then its value.
const Piece itemPieces[] = {
    {u"<div class=\"li\"><div class=\"div_pic\"><a href=\"", Value::Link},
    {u"\"><img src=\"", Value::Img},
    {u"\" /></a></div><div class=\"div_title\"><a href=\"", Value::Link},
    {u"\"><span class=\"div_title1\">", Value::Text},
    {u"</span></a></div><div class=\"div_price\">￥<span class=\"b\">", Value::Money},
    {u"</span></div><div class=\"div_30\">运费:", Value::Expressprice},
    {u"</div><div class=\"div_nick\"><a href=\"http://", Value::ShopHost},
    {u"/", Value::Shoplink},
    {u"\">", Value::Nick},
    {u"</a><br /><img src=\"http://", Value::ImageHost},
    {u"/module/icon/credit/credit_s", Value::CreditIcon},
    {u".gif\" /></div><div class=\"div_local\">", Value::Addr},
    {u"</div><div class=\"qqstatus\"><a href=\"tencent://message/?uin=", Value::Shoplink},
    {u"&fromuserid=", Value::Commid},
    {u"&touserid=", Value::Commid},
    {u"&unionid=72000106&WebSiteName=拍拍网&Service=19\"><img src=\"http://", Value::QqStatusHost},
    {u"/pa?p=1:", Value::Shoplink},
    {u":16\"></a></div></div>", Value::None},
};

// Values that stand between attribute quotes.
bool inAttribute(Value v)
{
    // Decides between AttributeValue and InlineMarkup in appendItem. A value newly placed inside
    // quotes in itemPieces must be added here, or it would be treated as running text. The hosts
    // are not listed, since settingOf picks them out first.
    return v == Value::Link || v == Value::Img || v == Value::Shoplink || v == Value::CreditIcon || v == Value::Commid;
}

// Null means that the value belongs to the item, which sends appendItem on to fieldOf.
const QString *settingOf(Value v, const ResultPageSettings &s)
{
    switch (v) {
    case Value::ShopHost:
        return &s.shopHost;
    case Value::ImageHost:
        return &s.imageHost;
    case Value::QqStatusHost:
        return &s.qqStatusHost;
    default:
        return nullptr;
    }
}

const QString &fieldOf(Value v, const PaipaiItem &item)
{
    switch (v) {
    case Value::Link:
        return item.link;
    case Value::Img:
        return item.img;
    case Value::Text:
        return item.text;
    case Value::Money:
        return item.money;
    case Value::Expressprice:
        return item.expressprice;
    case Value::Shoplink:
        return item.shoplink;
    case Value::Nick:
        return item.nick;
    case Value::CreditIcon:
        return item.creditIcon;
    case Value::Addr:
        return item.addr;
    case Value::Commid:
        return item.commid;
    default:
        break;
    }
    // The function returns a reference, so the empty fallback has to outlive the call; a local
    // string would leave it dangling.
    static const QString none;
    return none;
}

// Appends to out, so that one string can collect the blocks of a whole page. For a credit picture
// "seller3.gif" the icon number is 13, and the pieces around it give
// "/module/icon/credit/credit_s13.gif" after the image host.
void appendItem(QString &out, const PaipaiItem &item, const ResultPageSettings &s)
{
    for (const Piece &piece : itemPieces) {
        out.append(QStringView(piece.fixed));
        if (piece.value == Value::None)
            break;
        if (const QString *setting = settingOf(piece.value, s))
            out.append(*setting);
        else if (inAttribute(piece.value))
            out.append(AttributeValue(fieldOf(piece.value, item)));
        else
            out.append(InlineMarkup(fieldOf(piece.value, item)));
    }
}
} // namespace

QString RenderItem(const PaipaiItem &item, const ResultPageSettings &settings)
{
    QString out;
    appendItem(out, item, settings);
    return out;
}

QByteArray ComposeResultPage(const QString &content, const ResultPageSettings &settings)
{
    // Zeros are looked for after encoding, in the bytes that are handed on. GBK uses no zero byte
    // within a two-byte character, so the replacement cannot split one.
    QByteArray body = TextToGbk(content);
    // The page is handed on as a zero-terminated text: a zero inside would cut it short.
    if (body.contains('\0'))
        body.replace('\0', '?');
    const QByteArray head = pageHead();
    const QByteArray foot = pageFoot(settings);
    QByteArray page;
    page.reserve(head.size() + body.size() + foot.size());
    page.append(head).append(body).append(foot);
    return page;
}

// Cuts at the first zero before decoding, so bytes behind it can add neither records nor the
// results marker. The view is only narrowed; the caller's buffer must live until the call returns.
QByteArray PaipaiResultPage(QByteArrayView body, const ResultPageSettings &settings)
{
    // The answer is handed on as a zero-terminated text: a zero ends it.
    if (const qsizetype zero = body.indexOf('\0'); zero >= 0)
        body = body.first(zero);
    const QString text = GbkToText(body);
    // Only the marker decides here: an answer that has it but yields no complete record gives a
    // page with an empty body, not the not-found text.
    if (!HasPaipaiResults(text))
        return ComposeResultPage(notFoundPage(), settings);
    QString content;
    for (const PaipaiItem &item : ReadPaipaiItems(text))
        appendItem(content, item, settings);
    return ComposeResultPage(content, settings);
}
