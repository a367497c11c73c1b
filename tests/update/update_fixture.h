// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// The fixtures of the update tests: a scratch folder holding a copy of a small program as "the
// running program" quelvar, with the update's files beside it, and the update offered by the
// scripted vendor. The program (marker_program.cpp) writes its tag, "old" or "new", into
// started.txt beside itself when started.

#include "scripted_vendor.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

inline QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray OldProgramBytes()
{
    return ReadAll(QStringLiteral(UPDATE_MARKER_OLD));
}

inline QByteArray NewProgramBytes()
{
    return ReadAll(QStringLiteral(UPDATE_MARKER_NEW));
}

class ScratchProgram
{
public:
    ScratchProgram() { m_ok = m_dir.isValid() && QFile::copy(QStringLiteral(UPDATE_MARKER_OLD), program()); }
    bool ok() const { return m_ok; }
    QString program() const { return m_dir.filePath(QStringLiteral("quelvar")); }
    QString temp() const { return m_dir.filePath(QStringLiteral("temp.dat")); }
    QString aside() const { return m_dir.filePath(QStringLiteral("del.dat")); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    bool put(const QString &name, const QByteArray &bytes) const
    {
        QFile f(file(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    // The tags of the programs started from this folder, in order.
    QStringList started() const
    {
        const QString text = QString::fromLatin1(ReadAll(file(QStringLiteral("started.txt"))));
        return text.split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// The update as the scripted vendor offers it: the file as `file` says, the signature as
// `signatureReply` says or else with `signature` as its body (neither: 404); every other
// request is unscripted. The test owns the offer and changes it only while no download runs.
struct UpdateOffer
{
    UpdateOffer()
    {
        vendor.handle(ScriptedVendor::Kind::UpdateFile, [this](const LoopbackServer::Request &) { return file; });
        vendor.handle(ScriptedVendor::Kind::UpdateSignature, [this](const LoopbackServer::Request &) {
            if (signatureReply)
                return *signatureReply;
            if (!signature)
                return ScriptedVendor::notFound();
            LoopbackServer::Response r;
            r.contentType = "application/octet-stream";
            r.body = *signature;
            return r;
        });
    }
    QString host() const { return vendor.host(); }
    QString url() const { return vendor.url(); }
    int fileRequests() const { return vendor.count(ScriptedVendor::Kind::UpdateFile); }

    LoopbackServer::Response file;
    std::optional<QByteArray> signature;
    std::optional<LoopbackServer::Response> signatureReply;
    ScriptedVendor vendor; // last: its threads stop before the offer goes
};
