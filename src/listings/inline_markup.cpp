// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "listings/inline_markup.h"

#include "listings/result_page.h"

#include <QList>

namespace {
struct Attribute
{
    QString name; // lower case
    QString value;
};

struct Tag
{
    enum Kind { Start, End, Other } kind = Other; // Other: a comment, declaration or instruction
    QString name; // lower case
    bool selfClosing = false;
    QList<Attribute> attributes;
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// What the browser reads as one tag starting at text[at] == '<'; the index after its '>', or -1
// when it is no tag (a "<" of text) or is not closed within the value.
qsizetype readTag(QStringView text, qsizetype at, Tag *tag)
{
    const qsizetype n = text.size();
    qsizetype i = at + 1;
    if (i >= n)
        return -1;
    if (text[i] == u'!' || text[i] == u'?') {
        const bool comment = text.mid(i).startsWith(u"!--");
        const qsizetype end = comment ? text.indexOf(u"-->", i + 3) : text.indexOf(u'>', i);
        if (end < 0)
            return -1;
        tag->kind = Tag::Other;
        return end + (comment ? 3 : 1);
    }
    tag->kind = Tag::Start;
    if (text[i] == u'/') {
        tag->kind = Tag::End;
        ++i;
    }
    if (i >= n || !text[i].isLetter())
        return -1;
    const qsizetype nameStart = i;
    while (i < n && !isBlank(text[i]) && text[i] != u'>' && text[i] != u'/')
        ++i;
    tag->name = text.mid(nameStart, i - nameStart).toString().toLower();
    for (;;) {
        while (i < n && (isBlank(text[i]) || text[i] == u'/')) {
            tag->selfClosing = text[i] == u'/';
            ++i;
        }
        if (i >= n)
            return -1;
        if (text[i] == u'>')
            return i + 1;
        tag->selfClosing = false;
        Attribute attribute;
        const qsizetype attributeStart = i;
        while (i < n && !isBlank(text[i]) && text[i] != u'>' && text[i] != u'/' && text[i] != u'=')
            ++i;
        attribute.name = text.mid(attributeStart, i - attributeStart).toString().toLower();
        while (i < n && isBlank(text[i]))
            ++i;
        if (i < n && text[i] == u'=') {
            ++i;
            while (i < n && isBlank(text[i]))
                ++i;
            if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
                const qsizetype close = text.indexOf(text[i], i + 1);
                if (close < 0)
                    return -1;
                attribute.value = text.mid(i + 1, close - i - 1).toString();
                i = close + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < n && !isBlank(text[i]) && text[i] != u'>')
                    ++i;
                attribute.value = text.mid(valueStart, i - valueStart).toString();
            }
        }
        if (tag->kind == Tag::Start)
            tag->attributes.append(attribute);
    }
}

bool allowedTag(const QString &name)
{
    return name == u"span" || name == u"b" || name == u"em" || name == u"font";
}

bool allowedAttribute(const QString &tag, const QString &attribute)
{
    return attribute == u"class" || (tag == u"font" && attribute == u"color");
}

// Elements whose content is no text to show: dropped with the element.
bool contentIsNoText(const QString &name)
{
    static const char16_t *const names[]
        = {u"script", u"style", u"iframe",  u"object",   u"noscript", u"template", u"textarea",
           u"title",  u"xmp",   u"noembed", u"noframes", u"svg",      u"math",     u"select"};
    for (const char16_t *n : names) {
        if (name == n)
            return true;
    }
    return false;
}
} // namespace

QString InlineMarkup(QStringView value)
{
    QString out;
    out.reserve(value.size());
    QList<QString> open; // the allowed tags written and not closed yet, outermost first
    QString droppedUntil; // an element whose content is dropped, until its end tag
    const auto close = [&out](const QString &name) {
        out += u"</";
        out += name;
        out += u'>';
    };
    qsizetype i = 0;
    while (i < value.size()) {
        if (value[i] != u'<') {
            if (droppedUntil.isEmpty())
                out += value[i];
            ++i;
            continue;
        }
        Tag tag;
        const qsizetype end = readTag(value, i, &tag);
        if (end < 0) {
            if (droppedUntil.isEmpty())
                out += u"&lt;";
            ++i;
            continue;
        }
        i = end;
        if (!droppedUntil.isEmpty()) {
            if (tag.kind == Tag::End && tag.name == droppedUntil)
                droppedUntil.clear();
            continue;
        }
        if (tag.kind == Tag::Start && !tag.selfClosing && contentIsNoText(tag.name)) {
            droppedUntil = tag.name;
            continue;
        }
        if (tag.kind == Tag::Other || !allowedTag(tag.name))
            continue;
        if (tag.kind == Tag::End) {
            // Closes the innermost open tag of its name and those inside it; one never opened
            // here is dropped, so that the value cannot close the page's own markup.
            const qsizetype at = open.lastIndexOf(tag.name);
            while (at >= 0 && open.size() > at)
                close(open.takeLast());
            continue;
        }
        out += u'<';
        out += tag.name;
        for (const Attribute &a : std::as_const(tag.attributes)) {
            if (allowedAttribute(tag.name, a.name)) {
                out += u' ';
                out += a.name;
                out += u"=\"";
                out += AttributeValue(a.value);
                out += u'"';
            }
        }
        out += u'>';
        if (tag.selfClosing)
            close(tag.name);
        else
            open.append(tag.name);
    }
    while (!open.isEmpty())
        close(open.takeLast());
    return out;
}
