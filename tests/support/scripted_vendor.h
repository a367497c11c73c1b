// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "loopback_server.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// The vendor server of the window tests: one LoopbackServer on 127.0.0.1 that stands in for the
// vendor server, its update files and the Paipai search endpoint at once.
//
// Who owns what: the fixture owns the LoopbackServer and every script; a test (or its area's
// fixture: the browser's listing pages, the category answers, the hostile answers, the update
// files) owns what a handler reads, and must outlive the ScriptedVendor or own it as its last
// member, so that the server's threads stop before the state they read goes.
//
// A request is answered by the first that applies: a script for a target prefix, then the
// script or handler of its kind, then the unscripted answer of its kind given at construction
// (by default 404). Scripts and handlers may change while the server runs; a handler runs on a
// connection thread of its own and locks what it shares.
class ScriptedVendor
{
public:
    using Request = LoopbackServer::Request;
    using Response = LoopbackServer::Response;
    using Handler = std::function<Response(const Request &)>;

    // The kinds of request the program makes.
    enum class Kind {
        Version,
        TaobaoCategories,
        PaipaiCategories,
        PaipaiSearch,
        Listing,
        UpdateFile,
        UpdateSignature,
        Other
    };
    static Kind kindOf(const QByteArray &target);

    // "qvrver=<version>" in UTF-16LE, as the vendor server answers the version check.
    static Response versionAnswer(const QByteArray &version);
    static Response notFound();

    explicit ScriptedVendor(std::function<Response(Kind)> unscripted = [](Kind) { return notFound(); });
    ScriptedVendor(const ScriptedVendor &) = delete;
    ScriptedVendor &operator=(const ScriptedVendor &) = delete;

    void script(Kind kind, Response r);
    void handle(Kind kind, Handler handler);
    // An answer for the requests whose target begins with prefix, before the script of their kind.
    void script(const QByteArray &prefix, Response r);

    quint16 port() const { return m_server.port(); }
    QString host() const { return m_server.host(); }
    QString url() const { return QStringLiteral("http://") + host(); }

    QList<Request> requests() const { return m_server.requests(); }
    int requestCount() const { return m_server.requestCount(); }
    QList<Request> requestsFor(const QByteArray &prefix) const;
    QList<QByteArray> targets() const;
    int count(const QByteArray &prefix) const { return static_cast<int>(requestsFor(prefix).size()); }
    int count(Kind kind) const;

private:
    Response respond(const Request &req);

    std::function<Response(Kind)> m_unscripted;
    mutable std::mutex m_mutex;
    QMap<int, std::shared_ptr<const Handler>> m_kindHandlers;
    QMap<QByteArray, std::shared_ptr<const Response>> m_prefixScripts;
    LoopbackServer m_server; // last: its threads stop before the scripts go
};
