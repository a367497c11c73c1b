// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "listings/result_page.h"

#include "build_settings.h"
#include "text/gbk.h"
#include "text/wtoi.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// What goes after a fixed piece of the block of one result.
enum class Value { Link, Img, Text, Money, Expressprice, ShopHost, Shoplink, Nick, ImageHost, CreditIcon, Addr,
                   Commid, QqStatusHost, None };

struct Piece
{
    const char16_t *fixed;
    Value value;
};

// The block of one result: each fixed piece, then its value. Written once for both writers,
// the wide text of RenderItem and the GBK bytes of PaipaiResultPage.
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
    return v == Value::Link || v == Value::Img || v == Value::Shoplink || v == Value::CreditIcon ||
           v == Value::Commid;
}

const QString *settingOf(Value v, const ResultPageSettings &s)
{
    switch (v) {
    case Value::ShopHost: return &s.shopHost;
    case Value::ImageHost: return &s.imageHost;
    case Value::QqStatusHost: return &s.qqStatusHost;
    default: return nullptr;
    }
}

const QString &fieldOf(Value v, const PaipaiItem &item)
{
    switch (v) {
    case Value::Link: return item.link;
    case Value::Img: return item.img;
    case Value::Text: return item.text;
    case Value::Money: return item.money;
    case Value::Expressprice: return item.expressprice;
    case Value::Shoplink: return item.shoplink;
    case Value::Nick: return item.nick;
    case Value::CreditIcon: return item.creditIcon;
    case Value::Addr: return item.addr;
    case Value::Commid: return item.commid;
    default: break;
    }
    static const QString none;
    return none;
}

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
            out.append(fieldOf(piece.value, item));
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

namespace {
// GBK bytes of a text for the page: "?" for what GBK cannot hold and for a zero, which would cut
// the page short.
QByteArray pageBytes(QStringView text)
{
    QByteArray bytes = TextToGbk(text);
    if (bytes.contains('\0'))
        bytes.replace('\0', '?');
    return bytes;
}

// indexOf without a call into the library for every search: the searches run on short values.
qsizetype find(QByteArrayView in, std::string_view what, qsizetype from = 0)
{
    const size_t at = std::string_view(in.data(), size_t(in.size())).find(what, size_t(from));
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

// Writes the blocks of an answer's records straight as GBK bytes, the same bytes as encoding the
// blocks of RenderItem: the fixed pieces are encoded once, the values from the answer's UTF-8.
class GbkBlockWriter final : public PaipaiRecordSink, public PaipaiRecordTextSink
{
public:
    // The blocks go into page after what it holds; finish() trims it to what was written.
    GbkBlockWriter(QByteArray &page, const ResultPageSettings &settings)
        : m_page(page)
        , m_used(page.size())
        , m_settings(settings)
        , m_shopHost(pageBytes(settings.shopHost))
        , m_imageHost(pageBytes(settings.imageHost))
        , m_qqStatusHost(pageBytes(settings.qqStatusHost))
    {
        m_page.resize(m_page.capacity());
    }

    void finish() { m_page.resize(m_used); }

    void plain(const PaipaiRecordBytes &r) override
    {
        if (!bytesRewritable(r.field[FieldImg], r.field[FieldCredit])) {
            item(itemOf(r));
            return;
        }
        block(r.field[FieldImg], r.field[FieldCredit],
              [&](PaipaiField f, bool attribute) { value(r.field[f], attribute); });
    }

    // A record of a GBK answer: a field of one plain piece whose characters come back as the same
    // bytes goes into the page as its bytes, any other field through its UTF-8 value.
    void record(const PaipaiRecordText &r) override
    {
        QByteArrayView gbk[PaipaiFieldCount];
        bool asIs[PaipaiFieldCount];
        QByteArray utf8[PaipaiFieldCount];
        for (int i = 0; i < PaipaiFieldCount; ++i) {
            const XmlText &text = r.field[i];
            if (text.pieces.size() > 1) {
                item(PaipaiItemOf(r));
                return;
            }
            const XmlPiece *piece = text.pieces.isEmpty() ? nullptr : &text.pieces[0];
            asIs[i] = !piece || (piece->plain && (piece->ascii || IsPlainGbk(piece->raw)));
            if (asIs[i])
                gbk[i] = piece ? piece->raw : QByteArrayView();
            else
                r.scan->appendUtf8(*piece, &utf8[i]);
        }
        // Bytes of GBK are the UTF-8 bytes when they are ASCII, the only case rewritten on bytes.
        const QByteArrayView img = asIs[FieldImg] ? gbk[FieldImg] : QByteArrayView(utf8[FieldImg]);
        const QByteArrayView credit = asIs[FieldCredit] ? gbk[FieldCredit] : QByteArrayView(utf8[FieldCredit]);
        if (!bytesRewritable(img, credit)) {
            item(PaipaiItemOf(r));
            return;
        }
        block(img, credit, [&](PaipaiField f, bool attribute) {
            if (asIs[f])
                gbkValue(gbk[f], attribute);
            else
                value(utf8[f], attribute);
        });
    }

    void item(const PaipaiItem &item) override
    {
        QString block;
        appendItem(block, item, m_settings);
        bytes(pageBytes(block));
    }

private:
    // The picture address and the credit text are rewritten by character; on the bytes that is
    // the same only when they are ASCII (as they are in practice) and, for the address, when it
    // needs no escaping.
    static bool bytesRewritable(QByteArrayView img, QByteArrayView credit)
    {
        return isAscii(img) && !needsEscape(img) && isAscii(credit);
    }

    // The block of a record whose picture address and credit text are ASCII; valueOf writes
    // the other fields.
    template<typename WriteValue>
    void block(QByteArrayView img, QByteArrayView credit, WriteValue valueOf)
    {
        const Number icon = creditIcon(credit);
        const std::vector<QByteArray> &fixed = fixedPieces();
        for (size_t i = 0; i < std::size(itemPieces); ++i) {
            bytes(fixed[i]);
            switch (itemPieces[i].value) {
            case Value::None: break;
            case Value::ShopHost: bytes(m_shopHost); break;
            case Value::ImageHost: bytes(m_imageHost); break;
            case Value::QqStatusHost: bytes(m_qqStatusHost); break;
            case Value::Img: thumbnail(img); break;
            case Value::CreditIcon: value(icon.view(), true); break;
            case Value::Link: valueOf(FieldLink, true); break;
            case Value::Shoplink: valueOf(FieldShoplink, true); break;
            case Value::Commid: valueOf(FieldCommid, true); break;
            case Value::Text: valueOf(FieldText, false); break;
            case Value::Money: valueOf(FieldMoney, false); break;
            case Value::Expressprice: valueOf(FieldExpressprice, false); break;
            case Value::Nick: valueOf(FieldNick, false); break;
            case Value::Addr: valueOf(FieldAddr, false); break;
            }
        }
    }

    static const std::vector<QByteArray> &fixedPieces()
    {
        static const std::vector<QByteArray> pieces = [] {
            std::vector<QByteArray> out;
            for (const Piece &piece : itemPieces)
                out.push_back(TextToGbk(QStringView(piece.fixed)));
            return out;
        }();
        return pieces;
    }

    static bool isAscii(QByteArrayView bytes)
    {
        return !anyByte(bytes, [](quint8 c) { return c >= 0x80; },
                        [](auto v) { return v; });
    }

    static bool needsEscape(QByteArrayView bytes)
    {
        static constexpr auto escaped = [] {
            std::array<bool, 256> t{};
            t['&'] = t['"'] = t['<'] = t['>'] = true;
            return t;
        }();
        return anyByte(bytes, [](quint8 c) { return escaped[c]; },
                       [](auto v) {
#if defined(__SSE2__)
                           return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')),
                                                            _mm_cmpeq_epi8(v, _mm_set1_epi8('"'))),
                                               _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')),
                                                            _mm_cmpeq_epi8(v, _mm_set1_epi8('>'))));
#else
                           return v;
#endif
                       });
    }

    // Whether a byte of the value is one that is: sixteen bytes at a time where SSE2 is there
    // (lanes gives the lanes that are, in their top bits), the rest one by one. Values are checked
    // for every field of every record.
    template<typename Is, typename Lanes>
    static bool anyByte(QByteArrayView bytes, Is is, Lanes lanes)
    {
        const auto *p = reinterpret_cast<const quint8 *>(bytes.data());
        const quint8 *end = p + bytes.size();
#if defined(__SSE2__)
        for (; end - p >= 16; p += 16) {
            if (_mm_movemask_epi8(lanes(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)))) != 0)
                return true;
        }
#else
        Q_UNUSED(lanes);
#endif
        for (; p < end; ++p) {
            if (is(*p))
                return true;
        }
        return false;
    }

    // The item ReadPaipaiItems makes of the same record: each field the text of its bytes.
    static PaipaiItem itemOf(const PaipaiRecordBytes &r)
    {
        PaipaiItem item;
        QString *const members[PaipaiFieldCount] = {&item.text,     &item.img,      &item.link,   &item.commid,
                                                   &item.nick,     &item.shoplink, &item.credit, &item.expressprice,
                                                   &item.money,    &item.addr};
        for (int i = 0; i < PaipaiFieldCount; ++i)
            *members[i] = QString::fromUtf8(r.field[i]);
        item.img = ThumbnailAddress(item.img);
        item.creditIcon = CreditIconNumber(item.credit);
        return item;
    }

    // CreditIconNumber of an ASCII credit text, on its bytes, which are its characters.
    struct Number
    {
        char digits[24];
        qsizetype size;
        QByteArrayView view() const { return QByteArrayView(digits, size); }
    };
    static Number creditIcon(QByteArrayView c)
    {
        const qsizetype i = find(c, "seller");
        QByteArrayView piece = i >= 0 ? c.sliced(i + 6) : (c.size() > 5 ? c.sliced(5) : QByteArrayView());
        const qsizetype j = find(piece, ".gif");
        piece = j >= 0 ? piece.first(j) : QByteArrayView();
        const int n = Wtoi(piece);
        Number out;
        out.size = std::to_chars(out.digits, out.digits + sizeof out.digits,
                                 n != 0 ? static_cast<long long>(n) + 10 : 11).ptr - out.digits;
        return out;
    }

    // Room for n more bytes at the end of what is written.
    char *room(qsizetype n)
    {
        if (m_used + n > m_page.size())
            m_page.resize(std::max(m_page.size() * 2, m_used + n));
        return m_page.data() + m_used;
    }

    void bytes(QByteArrayView b)
    {
        // An empty view may have no data at all, and memcpy must not be given a null source.
        if (!b.isEmpty())
            std::memcpy(room(b.size()), b.data(), size_t(b.size()));
        m_used += b.size();
    }

    // ThumbnailAddress of an ASCII address that needs no escaping, written as it goes: pattern
    // and replacement are ASCII too, and ASCII is its own GBK.
    void thumbnail(QByteArrayView img)
    {
        // Each 5-byte match becomes 7 bytes.
        char *o = room(img.size() * 2);
        const char *start = o;
        qsizetype from = 0;
        for (qsizetype at; (at = find(img, "jpg.2", from)) >= 0; from = at + 5) {
            std::memcpy(o, img.data() + from, size_t(at - from));
            o += at - from;
            std::memcpy(o, "160x160", 7);
            o += 7;
        }
        // A record without a picture has a view without data: nothing to copy, no null source.
        if (img.size() > from)
            std::memcpy(o, img.data() + from, size_t(img.size() - from));
        o += img.size() - from;
        m_used += o - start;
    }

    void value(QByteArrayView b, bool attribute)
    {
        if (!attribute || !needsEscape(b)) {
            if (char *end = WriteGbkOfPlainUtf8(b, room(b.size()))) {
                m_used = end - m_page.constData();
                return;
            }
        }
        const QString text = QString::fromUtf8(b);
        bytes(pageBytes(attribute ? AttributeValue(text) : text));
    }

    // GBK bytes that are their own page bytes; in an attribute "&", '"', "<" and ">" as
    // AttributeValue writes them: bytes below 0x40 never stand inside a GBK character.
    void gbkValue(QByteArrayView b, bool attribute)
    {
        if (!attribute || !needsEscape(b)) {
            bytes(b);
            return;
        }
        for (const char c : b) {
            switch (c) {
            case '&': bytes("&amp;"); break;
            case '"': bytes("&quot;"); break;
            case '<': bytes("&lt;"); break;
            case '>': bytes("&gt;"); break;
            default: *room(1) = c; ++m_used; break;
            }
        }
    }

    QByteArray &m_page;
    qsizetype m_used;
    const ResultPageSettings &m_settings;
    const QByteArray m_shopHost;
    const QByteArray m_imageHost;
    const QByteArray m_qqStatusHost;
};
} // namespace

namespace {
// A page is about twice the answer; the writer grows it when that is not enough.
QByteArray pageWithHead(QByteArrayView body)
{
    const QByteArray head = pageHead();
    QByteArray page;
    page.reserve(head.size() + body.size() * 9 / 4 + 1024);
    page.append(head);
    return page;
}
} // namespace

QByteArray PaipaiResultPage(QByteArrayView body, const ResultPageSettings &settings)
{
    QByteArray page;
    if (PaipaiResultPageByScan(body, settings, &page))
        return page;
    return PaipaiResultPageByCursor(body, settings);
}

bool PaipaiResultPageByScan(QByteArrayView body, const ResultPageSettings &settings, QByteArray *page)
{
    if (!HasPaipaiResultsInGbk(body)) {
        *page = ComposeResultPage(notFoundPage(), settings);
        return true;
    }
    QByteArray out = pageWithHead(body);
    GbkBlockWriter writer(out, settings);
    if (!ScanPaipaiRecords(body, writer))
        return false;
    writer.finish();
    out.append(pageFoot(settings));
    *page = std::move(out);
    return true;
}

QByteArray PaipaiResultPageByCursor(QByteArrayView body, const ResultPageSettings &settings)
{
    // Straight to UTF-8, the reader's own encoding: decoding to wide text first would only
    // have the reader convert it again.
    QByteArray text = GbkToUtf8(body);
    if (!HasPaipaiResults(QByteArrayView(text)))
        return ComposeResultPage(notFoundPage(), settings);
    // The blocks go straight into the page as GBK: no wide text of them, no second buffer.
    QByteArray page = pageWithHead(body);
    GbkBlockWriter writer(page, settings);
    ReadPaipaiRecords(std::move(text), writer);
    writer.finish();
    page.append(pageFoot(settings));
    return page;
}

// The way the page was first made, block by block as wide text, then encoded whole; kept as the
// measure of the GBK writer.
QByteArray PaipaiResultPageByItems(QByteArrayView body, const ResultPageSettings &settings)
{
    const QByteArray text = GbkToUtf8(body);
    QString content;
    if (!HasPaipaiResults(QByteArrayView(text))) {
        content = notFoundPage();
    } else {
        const QList<PaipaiItem> items = ReadPaipaiItems(QByteArrayView(text));
        content.reserve(items.size() * 1400);
        for (const PaipaiItem &item : items)
            appendItem(content, item, settings);
    }
    return ComposeResultPage(content, settings);
}
