// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "scripted_vendor.h"

#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <mutex>

// The category answers of the category tests, held per parent id (Taobao) or file id (Paipai)
// and served by the scripted vendor it owns, which answers the version check at once. An id
// without a script gets an empty 200 answer; a category request of any other form gets 404.
class CategoryScripts
{
public:
    struct Category
    {
        QString cid;
        bool parent;
        QString name;
    };

    // A category answer of the Taobao shape.
    static QByteArray answer(const QList<Category> &categories)
    {
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><itemcats_get_response><item_cats>");
        for (const Category &c : categories)
            xml += QStringLiteral("<item_cat><cid>%1</cid><is_parent>%2</is_parent><name>%3</name></item_cat>")
                       .arg(c.cid, c.parent ? QStringLiteral("true") : QStringLiteral("false"), c.name);
        xml += QStringLiteral("</item_cats></itemcats_get_response>");
        return xml.toUtf8();
    }

    CategoryScripts()
    {
        m_vendor.script(ScriptedVendor::Kind::Version, ScriptedVendor::versionAnswer("1.0.2"));
        const auto respond = [this](const LoopbackServer::Request &req) { return categoryAnswer(req); };
        m_vendor.handle(ScriptedVendor::Kind::TaobaoCategories, respond);
        m_vendor.handle(ScriptedVendor::Kind::PaipaiCategories, respond);
    }

    QString host() const { return m_vendor.host(); }

    void setTaobao(const QString &parentCid, LoopbackServer::Response r)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_taobao[parentCid] = std::move(r);
    }
    void setTaobao(const QString &parentCid, const QList<Category> &categories, int delayMs = 0)
    {
        LoopbackServer::Response r;
        r.contentType = "text/xml";
        r.body = answer(categories);
        r.delayMs = delayMs;
        setTaobao(parentCid, r);
    }
    void setPaipai(const QString &fileId, LoopbackServer::Response r)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paipai[fileId] = std::move(r);
    }
    void setPaipai(const QString &fileId, const QList<Category> &categories)
    {
        LoopbackServer::Response r;
        r.contentType = "text/xml";
        r.body = answer(categories);
        setPaipai(fileId, r);
    }

    // Request targets of category requests, in arrival order.
    QStringList categoryTargets() const
    {
        QStringList out;
        for (const LoopbackServer::Request &r : m_vendor.requests()) {
            if (r.target.startsWith("/taobao/tb_itemcats.php") || r.target.startsWith("/paipai/xmldata/"))
                out << QString::fromLatin1(r.target);
        }
        return out;
    }
    int count(const QString &targetPattern) const
    {
        const QRegularExpression re(QLatin1Char('^') + targetPattern + QLatin1Char('$'));
        int n = 0;
        for (const QString &t : categoryTargets())
            n += re.match(t).hasMatch() ? 1 : 0;
        return n;
    }

private:
    LoopbackServer::Response categoryAnswer(const LoopbackServer::Request &req)
    {
        LoopbackServer::Response r;
        const QString target = QString::fromLatin1(req.target);
        static const QRegularExpression taobao(
            QStringLiteral("^/taobao/tb_itemcats\\.php\\?parent_cid=([^&]*)&timestamp=\\d+$"));
        static const QRegularExpression paipai(QStringLiteral("^/paipai/xmldata/([^/]*)\\.xml$"));
        std::lock_guard<std::mutex> lock(m_mutex);
        if (const auto m = taobao.match(target); m.hasMatch())
            return m_taobao.value(m.captured(1), r);
        if (const auto m = paipai.match(target); m.hasMatch())
            return m_paipai.value(m.captured(1), r);
        r.status = 404;
        return r;
    }

    mutable std::mutex m_mutex;
    QMap<QString, LoopbackServer::Response> m_taobao;
    QMap<QString, LoopbackServer::Response> m_paipai;
    ScriptedVendor m_vendor; // last: its threads stop before the scripts go
};
