// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The window as a screen reader on Linux sees it: the window runs with its accessibility bridge
// on, on the session bus this test is given (a private one, see CMakeLists.txt), and a script
// reads it through AT-SPI from another process.
#include "started_window.h"
#include "window_test_main.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>

using namespace a11ytest;

class TestAtSpi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenReaderFindsNamedControls();
};

void TestAtSpi::screenReaderFindsNamedControls()
{
    // The bridge belongs to the display's platform; the offscreen one has none.
    if (QGuiApplication::platformName() == u"offscreen")
        QSKIP("no accessibility bridge without a display (the suite runs this test under Xvfb)");
    QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "no session bus");
    BundledServer srv;
    QVERIFY2(srv.start(), qPrintable(srv.failure()));
    BundledWindow w(srv);
    QVERIFY(startedWithPage(w));
    const QString caption = zh(u"屏幕阅读器标签");
    QVERIFY(openTab(w, caption));

    // The window answers the script's questions on this thread, so the wait runs its event loop
    // (a signal spy's, which answers at once; the QTRY_ loops' pauses add up over the calls).
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    QSignalSpy finished(&script, &QProcess::finished);
    script.start(QStringLiteral(QUELVAR_SYSTEM_PYTHON),
                 {QStringLiteral(QUELVAR_ATSPI_SCRIPT), QStringLiteral("--pid"),
                  QString::number(QCoreApplication::applicationPid()), QStringLiteral("--tab"), caption});
    QVERIFY2(script.waitForStarted(), qPrintable(script.errorString()));
    QVERIFY(finished.wait(120000));
    QCOMPARE(script.exitStatus(), QProcess::NormalExit);
    QCOMPARE(script.exitCode(), 0);
}

int main(int argc, char **argv)
{
    // The bridge is on from the start whatever the desktop's settings say, as for a user who
    // runs a screen reader.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return RunWindowTest<TestAtSpi>(argc, argv);
}

#include "tst_atspi.moc"
