// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "scripted_vendor.h"

// Picks an answer for each request by its target and reports afterwards what was asked. respond()
// runs on the server's connection threads and looks in the prefix scripts, then the kind handlers,
// then falls back to m_unscripted; m_mutex guards both maps against tests that change them
// meanwhile. The request queries filter the log kept by m_server, so they don't depend on which
// script answered.
ScriptedVendor::Kind ScriptedVendor::kindOf(const QByteArray &target)
{
    if (target.startsWith("/taobao/version.php"))
        return Kind::Version;
    if (target.startsWith("/taobao/tb_itemcats.php"))
        return Kind::TaobaoCategories;
    if (target.startsWith("/paipai/xmldata/"))
        return Kind::PaipaiCategories;
    if (target.startsWith("/xml?"))
        return Kind::PaipaiSearch;
    if (target.startsWith("/taobao/tbk_items.php"))
        return Kind::Listing;
    // An exact match, unlike the prefixes above, so the ".sig" target isn't taken for the file
    // itself.
    if (target == "/taobao/qvr.exe")
        return Kind::UpdateFile;
    if (target == "/taobao/qvr.exe.sig")
        return Kind::UpdateSignature;
    return Kind::Other;
}

ScriptedVendor::Response ScriptedVendor::versionAnswer(const QByteArray &version)
{
    const QString text = QStringLiteral("qvrver=") + QString::fromLatin1(version);
    Response r;
    r.contentType = "text/plain";
    // Two bytes per UTF-16 unit, without byte order mark or terminator: "1.0.3" makes 12
    // characters, 24 bytes.
    r.body = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return r;
}

ScriptedVendor::Response ScriptedVendor::notFound()
{
    Response r;
    r.status = 404;
    r.body = "<html><head><title>404</title></head></html>";
    return r;
}

ScriptedVendor::ScriptedVendor(std::function<Response(Kind)> unscripted)
    : m_unscripted(std::move(unscripted))
    , m_server([this](const Request &req) { return respond(req); })
{ }

void ScriptedVendor::script(Kind kind, Response r)
{
    // Stored as a handler returning a copy each time, so a script and a handler of the same kind
    // replace each other.
    handle(kind, [r = std::move(r)](const Request &) { return r; });
}

void ScriptedVendor::handle(Kind kind, Handler handler)
{
    std::lock_guard lock(m_mutex);
    // Replaces the pointer only; a connection still running the old handler keeps it alive through
    // its own shared_ptr.
    m_kindHandlers[int(kind)] = std::make_shared<const Handler>(std::move(handler));
}

void ScriptedVendor::script(const QByteArray &prefix, Response r)
{
    std::lock_guard lock(m_mutex);
    m_prefixScripts[prefix] = std::make_shared<const Response>(std::move(r));
}

QList<ScriptedVendor::Request> ScriptedVendor::requestsFor(const QByteArray &prefix) const
{
    QList<Request> out;
    for (const Request &r : m_server.requests())
        if (r.target.startsWith(prefix))
            out << r;
    return out;
}

QList<QByteArray> ScriptedVendor::targets() const
{
    QList<QByteArray> out;
    for (const Request &r : m_server.requests())
        out << r.target;
    return out;
}

int ScriptedVendor::count(Kind kind) const
{
    int n = 0;
    for (const Request &r : m_server.requests())
        n += kindOf(r.target) == kind ? 1 : 0;
    return n;
}

ScriptedVendor::Response ScriptedVendor::respond(const Request &req)
{
    const Kind kind = kindOf(req.target);
    std::shared_ptr<const Response> scripted;
    std::shared_ptr<const Handler> handler;
    {
        std::lock_guard lock(m_mutex);
        // QMap iterates in ascending key order and the first match wins, so "/taobao/" is chosen
        // over "/taobao/version.php" when both are scripted.
        for (auto it = m_prefixScripts.cbegin(); it != m_prefixScripts.cend() && !scripted; ++it)
            if (req.target.startsWith(it.key()))
                scripted = it.value();
        if (!scripted)
            handler = m_kindHandlers.value(int(kind));
    }
    // The handler runs unlocked: it may wait, and a test may script meanwhile.
    if (scripted)
        return *scripted;
    return handler ? (*handler)(req) : m_unscripted(kind);
}
