// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
// quelvar-server started the way its systemd user units start it: systemd-socket-activate (which
// needs no running systemd) listens with the names the socket units give, and the first
// connection starts the server on those sockets. The units themselves pass systemd-analyze.
#include "bundled_server.h"
#include "fixture_catalogue.h"
#include "server_test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Starts the server through systemd-socket-activate and checks which sockets it accepts and
// serves. The activation tests pick free ports, build the command line with activationArgs(), wait
// until the activator has named the last port on standard error, and then connect with
// serverGet(), which sets off the start. This list fixes the order of ports, socket names and port
// options throughout, so ports[3] is the media port. initTestCase() must come first: it writes the
// fixture and finds the activator, and without an activator all tests are skipped.
const QStringList services
    = {QStringLiteral("primary"), QStringLiteral("backup"), QStringLiteral("paipai"), QStringLiteral("media")};

QString unitDir()
{
    return QStringLiteral(QUELVAR_UNIT_DIR);
}

// FileDescriptorName= of the socket unit of `service`.
QString fdNameOf(const QString &service)
{
    // A unit that cannot be opened, or one without the line, gives an empty string, which the
    // caller's comparison with `services` then reports.
    QFile unit(unitDir() + QStringLiteral("/quelvar-server-%1.socket").arg(service));
    if (!unit.open(QIODevice::ReadOnly))
        return QString();
    // MultilineOption lets ^ and $ match at line ends within the file, not just at its two ends.
    static const QRegularExpression name(QStringLiteral("^FileDescriptorName=(\\S+)$"),
                                         QRegularExpression::MultilineOption);
    return name.match(QString::fromUtf8(unit.readAll())).captured(1);
}

// Ports that were free a moment ago: systemd-socket-activate needs them named in advance.
QList<quint16> freePorts(int n)
{
    // The sockets stay open until all ports are known. Closing one earlier could let the system
    // hand out its port a second time.
    QList<int> held;
    QList<quint16> ports;
    for (int i = 0; i < n; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in `a` is still 0 here, so bind() picks a free one and getsockname() reads back
        // which.
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return {};
        held << fd;
        ports << ntohs(a.sin_port);
    }
    for (int fd : held)
        ::close(fd);
    return ports;
}

// Waits until `what` appears in what the process wrote on `channel` so far (kept in `seen`).
bool waitForOutput(QProcess &p, QProcess::ProcessChannel channel, const QString &what, QByteArray &seen, int ms = 20000)
{
    // Each turn reads before it looks at the process state, so output written just before an exit
    // is still searched. Reading empties the process's buffer, hence `seen` collects everything,
    // and a text split over two reads is found. The read channel is left on `channel`.
    QDeadlineTimer deadline(ms);
    for (;;) {
        p.setReadChannel(channel);
        seen += p.readAll();
        if (QString::fromUtf8(seen).contains(what))
            return true;
        if (deadline.hasExpired() || p.state() == QProcess::NotRunning)
            return false;
        p.waitForReadyRead(50);
    }
}

} // namespace

class TestServerActivation : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_fixture;
    QString m_activate;

    // Gives one -l per port, then --fdname=primary:backup:paipai:media or whatever names the test
    // wants, then the server's own command line. Empty `fdNames` leaves the option out. The "--"
    // keeps the activator from taking the server's options as its own.
    QStringList activationArgs(const QList<quint16> &ports, const QString &fdNames) const
    {
        QStringList args;
        for (quint16 p : ports)
            args << QStringLiteral("-l") << QStringLiteral("127.0.0.1:%1").arg(p);
        if (!fdNames.isEmpty())
            args << QStringLiteral("--fdname=") + fdNames;
        // Ports of its own for anything not passed: a server that ignored the passed sockets would
        // announce other ports than these.
        args << QStringLiteral("--") << BundledServer::binaryPath() << QStringLiteral("--data") << m_fixture;
        for (const QString &s : services)
            args << QStringLiteral("--%1-port").arg(s) << QStringLiteral("0");
        return args;
    }

private slots:
    void initTestCase()
    {
        std::string error;
        m_fixture = writeFixtureFile(m_dir.path(), &error);
        QVERIFY2(!m_fixture.isEmpty(), error.c_str());
        m_activate = QStandardPaths::findExecutable(QStringLiteral("systemd-socket-activate"));
        if (m_activate.isEmpty())
            QSKIP("systemd-socket-activate is not installed (Debian package systemd)");
    }

    void unitsPassSystemdAnalyze()
    {
        const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
        QVERIFY2(!analyze.isEmpty(), "systemd-analyze is not installed (Debian package systemd)");
        QStringList units {unitDir() + QStringLiteral("/quelvar-server.service")};
        for (const QString &s : services)
            units << unitDir() + QStringLiteral("/quelvar-server-%1.socket").arg(s);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The user manager's runtime folder, which a session would have.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        p.setProcessEnvironment(env);
        p.start(analyze,
                QStringList {QStringLiteral("--user"), QStringLiteral("verify"), QStringLiteral("--man=no")} + units);
        QVERIFY(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAll());
        QVERIFY2(p.exitCode() == 0, qPrintable(out));
        // Exit code 0 is not enough: a message that mentions one of these units fails the test
        // too, while remarks about other units on the machine do not.
        QVERIFY2(!out.contains(QStringLiteral("quelvar")), qPrintable(out));
    }

    void firstConnectionStartsTheServer()
    {
        QStringList names;
        for (const QString &s : services)
            names << fdNameOf(s);
        QCOMPARE(names, services); // the names the server tells its sockets apart by
        const QList<quint16> ports = freePorts(4);
        QCOMPARE(ports.size(), 4);

        QProcess activator;
        activator.start(m_activate, activationArgs(ports, names.join(QLatin1Char(':'))));
        // A connection made before the activator listens would be refused, so the test waits for
        // the last address in the list.
        QByteArray err, out;
        QVERIFY2(waitForOutput(activator, QProcess::StandardError, QStringLiteral("127.0.0.1:%1").arg(ports[3]), err),
                 err.constData());
        // waitForOutput() left the read channel on standard error, and the server's announcement
        // is looked for on standard output.
        activator.setReadChannel(QProcess::StandardOutput);
        QVERIFY(!activator.readAll().contains("listening")); // nothing has connected yet

        // The program's first request starts the server, and is answered by it.
        QCOMPARE(serverGet(ports[0], "/taobao/version.php").status, 200);
        QVERIFY2(waitForOutput(activator, QProcess::StandardOutput, QStringLiteral("listening"), out), out.constData());
        QVERIFY2(out.contains(QStringLiteral("primary=%1 backup=%2 paipai=%3 media=%4\n")
                                  .arg(ports[0])
                                  .arg(ports[1])
                                  .arg(ports[2])
                                  .arg(ports[3])
                                  .toUtf8()),
                 out.constData());
        QCOMPARE(serverGet(ports[1], "/taobao/version.php").status, 200);
        QCOMPARE(serverGet(ports[2], "/xml?sClassid=0&PageNum=1").status, 200);
        QCOMPARE(serverGet(ports[3], "/pic/1.160x160.jpg").status, 200);
        const ServerReply page = serverGet(ports[0], "/taobao/tbk_items.php?cid=0&page_no=1", {{"Referer", "quelvar"}});
        // Picture links must carry the port of the passed media socket, not the 0 given with
        // --media-port.
        QVERIFY(page.body.find("http://127.0.0.1:" + std::to_string(ports[3]) + "/item/") != std::string::npos);

        // On the first connection the activator replaced itself with the server, so the signal
        // reaches the server and the exit code is the server's.
        activator.terminate();
        QVERIFY(activator.waitForFinished(10000));
        QCOMPARE(activator.exitCode(), 0);
    }

    void unknownSocketNamesStopTheStart_data()
    {
        QTest::addColumn<QString>("fdNames");
        // The first row has one wrong name among four, the second repeats paipai and so lacks
        // media, and the third leaves --fdname out.
        QTest::newRow("a name of no service") << QStringLiteral("primary:backup:paipai:pictures");
        QTest::newRow("a name twice") << QStringLiteral("primary:backup:paipai:paipai");
        QTest::newRow("no names") << QString();
    }

    void unknownSocketNamesStopTheStart()
    {
        QFETCH(QString, fdNames);
        const QList<quint16> ports = freePorts(4);
        QCOMPARE(ports.size(), 4);
        QProcess activator;
        activator.start(m_activate, activationArgs(ports, fdNames));
        QByteArray err;
        QVERIFY2(waitForOutput(activator, QProcess::StandardError, QStringLiteral("127.0.0.1:%1").arg(ports[3]), err),
                 err.constData());
        // The reply is not looked at. The connection is there to start the server, which must then
        // exit with code 2.
        serverGet(ports[0], "/taobao/version.php");
        QVERIFY(activator.waitForFinished(20000));
        QCOMPARE(activator.exitCode(), 2);
        // waitForOutput() has already taken the earlier part of standard error into `err`, so the
        // rest is appended.
        err += activator.readAllStandardError();
        QVERIFY2(err.contains("FileDescriptorName= must be one of primary, backup, paipai, media"), err.constData());
    }
};

QTEST_GUILESS_MAIN(TestServerActivation)
#include "test_server_activation.moc"
