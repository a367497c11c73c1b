// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "fixture_catalogue.h"

#include <httplib.h>

#include <QDir>
#include <QString>

#include <string>

// The fixture catalogue written as `name` in `folder`; empty, with the reason in `error`, when
// that failed.
inline QString writeFixtureFile(const QString &folder, std::string *error,
                                const QString &name = QStringLiteral("fixture.sqlite"))
{
    const QString path = QDir(folder).filePath(name);
    return QDir().mkpath(folder) && writeFixtureCatalogue(path.toStdString(), error) ? path : QString();
}

// One GET to the server under test on 127.0.0.1, on a connection of its own.
struct ServerReply
{
    int status = 0; // 0: no answer at all
    std::string body;
    std::string contentType;
    httplib::Headers headers;
};

// The target goes on the wire exactly as given (raw bytes included), as the program's HTTP
// layer and the browser send what they have already encoded.
inline ServerReply serverGet(unsigned short port, const std::string &target, const httplib::Headers &headers = {})
{
    httplib::Client c("127.0.0.1", port);
    c.set_url_encode(false);
    c.set_connection_timeout(5);
    c.set_read_timeout(10);
    ServerReply r;
    if (auto res = c.Get(target, headers)) {
        r.status = res->status;
        r.body = res->body;
        r.contentType = res->get_header_value("Content-Type");
        r.headers = res->headers;
    }
    return r;
}
