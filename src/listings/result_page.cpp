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
        , m_settings(settings)
    {
        const qsizetype used = m_page.size();
        m_page.resize(m_page.capacity());
        m_base = m_page.data();
        m_out = m_base + used;
        m_limit = m_base + m_page.size();
        joinFixedRuns();
    }

    void finish() { m_page.resize(m_out - m_base); }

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
        // Written before they are read: no zeroing of them for every record.
        const char *data[PaipaiFieldCount];
        qsizetype size[PaipaiFieldCount];
        bool asIs[PaipaiFieldCount];
        qsizetype at[PaipaiFieldCount];
        // The UTF-8 values of the record, one after the other in one buffer kept from record to
        // record; at holds where each starts until the last is appended.
        m_utf8.resize(0);
        for (int i = 0; i < PaipaiFieldCount; ++i) {
            const XmlText &text = r.field[i];
            if (text.pieces.size() > 1) {
                item(PaipaiItemOf(r));
                return;
            }
            if (text.pieces.isEmpty()) {
                asIs[i] = true;
                data[i] = nullptr;
                size[i] = 0;
                continue;
            }
            const XmlPiece &piece = text.pieces[0];
            asIs[i] = piece.plain && (piece.ascii || IsPlainGbk(piece.raw));
            if (asIs[i]) {
                data[i] = piece.raw.data();
                size[i] = piece.raw.size();
            } else {
                at[i] = m_utf8.size();
                r.scan->appendUtf8(piece, &m_utf8);
                size[i] = m_utf8.size() - at[i];
            }
        }
        for (int i = 0; i < PaipaiFieldCount; ++i) {
            if (!asIs[i])
                data[i] = m_utf8.constData() + at[i];
        }
        // Bytes of GBK are the UTF-8 bytes when they are ASCII, the only case rewritten on bytes.
        const QByteArrayView img(data[FieldImg], size[FieldImg]);
        const QByteArrayView credit(data[FieldCredit], size[FieldCredit]);
        if (!bytesRewritable(img, credit)) {
            item(PaipaiItemOf(r));
            return;
        }
        block(img, credit, [&](PaipaiField f, bool attribute) {
            if (asIs[f])
                gbkValue(QByteArrayView(data[f], size[f]), attribute);
            else
                value(QByteArrayView(data[f], size[f]), attribute);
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
        const char *const fixed = m_fixed.constData();
        for (const Run &run : m_runs) {
            fixedBytes(fixed + run.from, run.size);
            switch (run.value) {
            case Value::None:
            case Value::ShopHost:
            case Value::ImageHost:
            case Value::QqStatusHost: break;
            case Value::Img: thumbnail(img); break;
            // Digits and a sign: ASCII that needs no escaping, its own GBK.
            case Value::CreditIcon: bytes(icon.view()); break;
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

    // The fixed pieces with the hosts between them joined into runs, each followed by a value of
    // the record: a block is then a handful of copies rather than one for every piece.
    void joinFixedRuns()
    {
        qsizetype from = 0;
        for (size_t i = 0; i < std::size(itemPieces); ++i) {
            m_fixed.append(fixedPieces()[i]);
            switch (itemPieces[i].value) {
            case Value::ShopHost: m_fixed.append(pageBytes(m_settings.shopHost)); continue;
            case Value::ImageHost: m_fixed.append(pageBytes(m_settings.imageHost)); continue;
            case Value::QqStatusHost: m_fixed.append(pageBytes(m_settings.qqStatusHost)); continue;
            default: break;
            }
            m_runs.push_back(Run{from, m_fixed.size() - from, itemPieces[i].value});
            from = m_fixed.size();
        }
        // Runs are copied sixteen bytes at a time: the last may read up to fifteen past its end.
        m_fixed.append(QByteArray(kChunk, '\0'));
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
    // (lanes gives the lanes that are, in their top bits; a zero byte never is one), a rest of
    // four to fifteen bytes in two overlapping loads into zeroed lanes, the last few one by one.
    // Values are checked for every field of every record, and most are short.
    template<typename Is, typename Lanes>
    static bool anyByte(QByteArrayView bytes, Is is, Lanes lanes)
    {
        const auto *p = reinterpret_cast<const quint8 *>(bytes.data());
        const quint8 *end = p + bytes.size();
#if defined(__SSE2__)
        const auto any = [&](__m128i v) { return _mm_movemask_epi8(lanes(v)) != 0; };
        for (; end - p >= 16; p += 16) {
            if (any(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))))
                return true;
        }
        const qsizetype rest = end - p;
        if (rest >= 8) {
            return any(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p))) ||
                   any(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(end - 8)));
        }
        if (rest >= 4) {
            qint32 first, last;
            std::memcpy(&first, p, 4);
            std::memcpy(&last, end - 4, 4);
            return any(_mm_cvtsi32_si128(first)) || any(_mm_cvtsi32_si128(last));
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
        if (Q_UNLIKELY(m_limit - m_out < n))
            grow(n);
        return m_out;
    }

    Q_NEVER_INLINE void grow(qsizetype n)
    {
        const qsizetype used = m_out - m_base;
        m_page.resize(std::max(m_page.size() * 2, used + n));
        m_base = m_page.data();
        m_out = m_base + used;
        m_limit = m_base + m_page.size();
    }

    static constexpr qsizetype kChunk = 16;

    // A run of the fixed bytes, whose buffer may be read past the run: sixteen bytes at a time,
    // the last chunk's surplus overwritten by what follows or trimmed by finish().
    void fixedBytes(const char *from, qsizetype n)
    {
        char *o = room(n + kChunk);
        for (qsizetype i = 0; i < n; i += kChunk)
            std::memcpy(o + i, from + i, kChunk);
        m_out = o + n;
    }

    // The values are short: copied here in a few overlapping word moves rather than by a call.
    // Nothing past the source is read, which may be the document's last bytes.
    void bytes(QByteArrayView b)
    {
        const qsizetype n = b.size();
        const char *s = b.data();
        char *o = room(n);
        if (n >= 16) {
            qsizetype i = 0;
            for (; i + 16 <= n; i += 16)
                std::memcpy(o + i, s + i, 16);
            if (i < n)
                std::memcpy(o + n - 16, s + n - 16, 16);
        } else if (n >= 8) {
            std::memcpy(o, s, 8);
            std::memcpy(o + n - 8, s + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(o, s, 4);
            std::memcpy(o + n - 4, s + n - 4, 4);
        } else if (n > 0) {
            // One, two or three bytes: the first, the middle and the last.
            o[0] = s[0];
            o[n / 2] = s[n / 2];
            o[n - 1] = s[n - 1];
        }
        m_out = o + n;
    }

    // ThumbnailAddress of an ASCII address that needs no escaping, written as it goes: pattern
    // and replacement are ASCII too, and ASCII is its own GBK.
    void thumbnail(QByteArrayView img)
    {
        // Each 5-byte match becomes 7 bytes.
        char *o = room(img.size() * 2);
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
        m_out = o;
    }

    void value(QByteArrayView b, bool attribute)
    {
        if (!attribute || !needsEscape(b)) {
            if (char *end = WriteGbkOfPlainUtf8(b, room(b.size()))) {
                m_out = end;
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
            default: *room(1) = c; ++m_out; break;
            }
        }
    }

    // A value of the record after a run of fixed bytes.
    struct Run
    {
        qsizetype from;
        qsizetype size;
        Value value;
    };

    QByteArray &m_page;
    char *m_base = nullptr;  // m_page's bytes
    char *m_out = nullptr;   // where the next byte goes
    char *m_limit = nullptr; // the end of m_page's bytes
    const ResultPageSettings &m_settings;
    QByteArray m_fixed;
    std::vector<Run> m_runs;
    QByteArray m_utf8;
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
