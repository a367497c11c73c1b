// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "net/server_settings.h"

#include "build_settings.h"

namespace {
// Holds the server addresses and swaps the current one for the backup while other threads may be
// reading it.
QString baseUrl(const QString &host)
{
    return QStringLiteral("http://") + host;
}
} // namespace

ServerSettings::ServerSettings(const QString &primaryHost, const QString &backup, const QString &paipaiHost)
    : backupHost(backup)
    , backupUrl(baseUrl(backup))
    , paipaiSearchHost(paipaiHost)
    , m_current(std::make_shared<const ServerPair>(ServerPair {primaryHost, baseUrl(primaryHost)}))
{ }

ServerSettings ServerSettings::fromBuild()
{
    return ServerSettings(QStringLiteral(QUELVAR_SERVER_HOST), QStringLiteral(QUELVAR_BACKUP_HOST),
                          QStringLiteral(QUELVAR_PAIPAI_SEARCH_HOST));
}

void ServerSettings::switchToBackup()
{
    // Builds the new pair completely before publishing it in one atomic step. A reader that
    // already took the old pair keeps it alive through its own shared_ptr.
    std::atomic_store(&m_current, std::make_shared<const ServerPair>(ServerPair {backupHost, backupUrl}));
}
