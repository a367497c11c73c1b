// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QString>

#include <atomic>
#include <memory>

// The vendor server the program currently talks to. Replaced as a whole so that a reader on
// any thread sees either the old or the new pair, never a mix.
struct ServerPair
{
    QString host; // host[:port], no scheme
    QString url; // "http://" + host, no trailing slash
};

class ServerSettings
{
public:
    // Hosts may carry a port ("127.0.0.1:8660"); without one it is 80.
    ServerSettings(const QString &primaryHost, const QString &backupHost, const QString &paipaiSearchHost);

    // The hosts compiled into the program (build settings).
    static ServerSettings fromBuild();

    QString serverHost() const { return current()->host; }
    QString serverUrl() const { return current()->url; }
    std::shared_ptr<const ServerPair> current() const { return std::atomic_load(&m_current); }

    const QString backupHost;
    const QString backupUrl;
    const QString paipaiSearchHost;

    // The one switch of the run: the fallback server becomes current, for good.
    void switchToBackup();

private:
    std::shared_ptr<const ServerPair> m_current;
};
