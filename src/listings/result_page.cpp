// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "listings/result_page.h"

#include "build_settings.h"
#include "text/gbk.h"

ResultPageSettings ResultPageSettings::fromBuild()
{
    return {QStringLiteral(QUELVAR_SHOP_HOST),          QStringLiteral(QUELVAR_IMAGE_HOST),
            QStringLiteral(QUELVAR_QQSTATUS_HOST),      QStringLiteral(QUELVAR_COUNTER_SCRIPT_URL),
            QStringLiteral(QUELVAR_COUNTER_HOME_URL),   QStringLiteral(QUELVAR_COUNTER_IMAGE_URL)};
}

QByteArray pageHead()
{
    static const QByteArray head = QByteArrayLiteral(
        "<html><title>1/4000</title><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=GB2312\" />"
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

QByteArray pageFoot(const ResultPageSettings &s)
{
    return "<div style=\"display:none\"><script language=\"javascript\" type=\"text/javascript\" src=\"" +
           TextToGbk(s.counterScriptUrl) + "\"></script><noscript><a href=\"" + TextToGbk(s.counterHomeUrl) +
           "\"><img alt=\"&#x6211;&#x8981;&#x5566;&#x514D;&#x8D39;&#x7EDF;&#x8BA1;\" src=\"" +
           TextToGbk(s.counterImageUrl) + "\" style=\"border:none\" /></a></noscript></div></body></html>";
}

QString notFoundPage()
{
    return QString::fromUtf16(u"<div style=\"margin-top:100px;text-align:center;\"><p>抱歉，未找到您要搜索的商品。</p>"
                              u"<p>提示一下</p><p>关键字是否合适？</p><p>价格范围是否合理？</p><p>网络是否通畅？</p></div>");
}

QString AttributeValue(const QString &value)
{
    qsizetype i = 0;
    const qsizetype n = value.size();
    while (i < n && value[i] != u'&' && value[i] != u'"' && value[i] != u'<' && value[i] != u'>')
        ++i;
    if (i == n)
        return value;
    QString out;
    out.reserve(n + 16);
    out.append(QStringView(value).left(i));
    for (; i < n; ++i) {
        switch (value[i].unicode()) {
        case u'&': out.append(u"&amp;"); break;
        case u'"': out.append(u"&quot;"); break;
        case u'<': out.append(u"&lt;"); break;
        case u'>': out.append(u"&gt;"); break;
        default: out.append(value[i]); break;
        }
    }
    return out;
}

namespace {
void appendItem(QString &out, const PaipaiItem &item, const ResultPageSettings &s)
{
    const QString link = AttributeValue(item.link);
    const QString shop = AttributeValue(item.shoplink);
    const QString commid = AttributeValue(item.commid);
    out.append(u"<div class=\"li\"><div class=\"div_pic\"><a href=\"").append(link);
    out.append(u"\"><img src=\"").append(AttributeValue(item.img));
    out.append(u"\" /></a></div><div class=\"div_title\"><a href=\"").append(link);
    out.append(u"\"><span class=\"div_title1\">").append(item.text);
    out.append(u"</span></a></div><div class=\"div_price\">￥<span class=\"b\">").append(item.money);
    out.append(u"</span></div><div class=\"div_30\">运费:").append(item.expressprice);
    out.append(u"</div><div class=\"div_nick\"><a href=\"http://").append(s.shopHost).append(u'/').append(shop);
    out.append(u"\">").append(item.nick);
    out.append(u"</a><br /><img src=\"http://").append(s.imageHost).append(u"/module/icon/credit/credit_s");
    out.append(AttributeValue(item.creditIcon));
    out.append(u".gif\" /></div><div class=\"div_local\">").append(item.addr);
    out.append(u"</div><div class=\"qqstatus\"><a href=\"tencent://message/?uin=").append(shop);
    out.append(u"&fromuserid=").append(commid);
    out.append(u"&touserid=").append(commid);
    out.append(u"&unionid=72000106&WebSiteName=拍拍网&Service=19\"><img src=\"http://").append(s.qqStatusHost);
    out.append(u"/pa?p=1:").append(shop);
    out.append(u":16\"></a></div></div>");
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

QByteArray PaipaiResultPage(QByteArrayView body, const ResultPageSettings &settings)
{
    // Straight to UTF-8, the reader's own encoding: decoding to wide text first would only
    // have the reader convert it again.
    const QByteArray text = GbkToUtf8(body);
    QString content;
    if (!HasPaipaiResults(QByteArrayView(text))) {
        content = notFoundPage();
    } else {
        const QList<PaipaiItem> items = ReadPaipaiItems(QByteArrayView(text));
        // One block is about 1,200 characters; one buffer for them all.
        content.reserve(items.size() * 1400);
        for (const PaipaiItem &item : items)
            appendItem(content, item, settings);
    }
    return ComposeResultPage(content, settings);
}
