// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "bundled_server.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

// Runs the bundled server as a child process for tests, on loopback ports which the system picks.
// start() launches it and reads its standard output until the line with the four ports appears;
// stop() ends it and clears the ports, and the destructor calls stop(). The data file and the log
// lie in a scratch folder that belongs to this object, so both outlast a restart through start().
// When start() returns false, the reason is in m_failure.
BundledServer::BundledServer(QStringList extraArguments)
    : m_extra(std::move(extraArguments))
{ }

BundledServer::BundledServer(std::initializer_list<const char *> extraArguments)
{
    for (const char *a : extraArguments)
        m_extra << QString::fromUtf8(a);
}

BundledServer::~BundledServer()
{
    stop();
}

QString BundledServer::binaryPath()
{
#ifdef QUELVAR_SERVER_BINARY
    return QStringLiteral(QUELVAR_SERVER_BINARY);
#else
    // An empty path tells start() that no server was built.
    return QString();
#endif
}

QString BundledServer::scratchDir() const
{
    return m_dir.path();
}

QString BundledServer::dataFile() const
{
    return m_dir.filePath(QStringLiteral("catalogue.sqlite"));
}

// Gives an empty text when there is no log yet. Restarts append to the same file, so it can hold
// the output of several runs.
QString BundledServer::log() const
{
    QFile f(m_dir.filePath(QStringLiteral("server.log")));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

bool BundledServer::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

// `timeoutMs` is spent twice at most: once on the launch and again on the wait for the ports, so a
// failing call can take about double.
bool BundledServer::start(int timeoutMs)
{
    // Ends an earlier run first, which also sets its ports back to zero.
    stop();
    m_failure.clear();
    if (binaryPath().isEmpty()) {
        m_failure = QStringLiteral("the server is not built (QUELVAR_BUILD_SERVER is off)");
        return false;
    }
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no scratch folder: ") + m_dir.errorString();
        return false;
    }
    // Port 0 lets the system choose a free port, so tests running side by side do not collide; the
    // real numbers come from the server's output.
    QStringList args = {QStringLiteral("--address"),      QStringLiteral("127.0.0.1"),
                        QStringLiteral("--primary-port"), QStringLiteral("0"),
                        QStringLiteral("--backup-port"),  QStringLiteral("0"),
                        QStringLiteral("--paipai-port"),  QStringLiteral("0"),
                        QStringLiteral("--media-port"),   QStringLiteral("0")};
    // A server on a database has no file; a given "--data" overrides this one.
    if (!m_extra.contains(QStringLiteral("--database")))
        args << QStringLiteral("--data") << dataFile();
    args += m_extra;

    m_process = std::make_unique<QProcess>();
    // A file, not a pipe: a test that blocks in its own HTTP calls never drains a pipe, and a
    // full pipe would stall the server's request log.
    m_process->setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
    m_process->start(binaryPath(), args);
    if (!m_process->waitForStarted(timeoutMs)) {
        m_failure = QStringLiteral("cannot start ") + binaryPath() + QStringLiteral(": ") + m_process->errorString();
        m_process.reset();
        return false;
    }

    // The line break is part of the pattern: output can arrive in pieces, and "media=80" could
    // otherwise match before the rest of 8081 had come.
    static const QRegularExpression line(
        QStringLiteral("quelvar-server listening primary=(\\d+) backup=(\\d+) paipai=(\\d+) media=(\\d+)\\n"));
    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        out += m_process->readAllStandardOutput();
        const auto m = line.match(QString::fromUtf8(out));
        if (m.hasMatch()) {
            for (int i = 0; i < 4; ++i)
                m_ports[i] = static_cast<quint16>(m.captured(i + 1).toUInt());
            return true;
        }
        // A server that has exited will report nothing more, so the rest of the time is not waited
        // out.
        if (m_process->state() != QProcess::Running)
            break;
        // Waits at most 200 ms at a time, to look at the process state in between, and at least 1
        // ms, since a negative time would mean waiting without limit.
        m_process->waitForReadyRead(static_cast<int>(qMax<qint64>(1, qMin<qint64>(deadline.remainingTime(), 200))));
    }
    m_failure = QStringLiteral("the server did not report listening; its log:\n") + log();
    stop();
    return false;
}

void BundledServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // Asks the server to end first and kills it only after 5 s without success.
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    m_process.reset();
    // Zero marks the ports as unknown, so the numbers of an ended server are not kept.
    for (auto &p : m_ports)
        p = 0;
}
