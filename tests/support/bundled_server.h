// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>

// Runs the real quelvar-server binary for a test, on 127.0.0.1 with four free ports and a
// scratch catalogue in a temporary folder (the full demo catalogue, made at start in less than
// half a second; add "--demo-size", "small" for a smaller one), and stops it in the destructor.
//
//   BundledServer srv({"--version-answer", "1.0.3"});
//   QVERIFY2(srv.start(), qPrintable(srv.failure()));
//   ... "127.0.0.1:" + QString::number(srv.primaryPort()) ...
//
// Extra arguments come after the defaults and so override them: "--data FILE" serves a
// fixture catalogue instead, "--primary-port 8660" a fixed port. The server's request log
// (one line per request, Referer included) goes to a file in the scratch folder: log().
class BundledServer
{
public:
    explicit BundledServer(QStringList extraArguments = {});
    // For literal lists under QT_NO_CAST_FROM_ASCII: BundledServer srv({"--version-answer", "1.0.3"}).
    explicit BundledServer(std::initializer_list<const char *> extraArguments);
    ~BundledServer();
    BundledServer(const BundledServer &) = delete;
    BundledServer &operator=(const BundledServer &) = delete;

    // Starts the server and waits for its "listening" line; false (see failure()) if it did
    // not come within the time-out.
    bool start(int timeoutMs = 30000);
    void stop();
    bool isRunning() const;

    quint16 primaryPort() const { return m_ports[0]; }
    quint16 backupPort() const { return m_ports[1]; }
    quint16 paipaiPort() const { return m_ports[2]; }
    quint16 mediaPort() const { return m_ports[3]; }

    QString scratchDir() const; // removed with the object
    QString dataFile() const; // the default scratch catalogue (unused when "--data" is given)
    QString log() const; // the server's stderr so far
    QString failure() const { return m_failure; }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }

    static QString binaryPath();

private:
    QStringList m_extra;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_ports[4] = {0, 0, 0, 0};
    QString m_failure;
};
