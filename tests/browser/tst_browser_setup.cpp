// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// How the process is set up for its browsers: views draw without GL, no GL driver is loaded,
// and programs started from ours get the environment ours was given.
#include "browser/browser_setup.h"
#include "window_test_main.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

namespace {
// The value the runner gave us before the setup touched anything, or null.
QByteArray g_givenGlIntegration;
bool g_glIntegrationGiven = false;
} // namespace

class TestBrowserSetup : public QObject
{
    Q_OBJECT

private slots:
    void startedProgramsGetOurEnvironment();
    void viewsDrawWithoutGl();
};

void TestBrowserSetup::startedProgramsGetOurEnvironment()
{
    // The setup's own value lasts until the event loop's first turn.
    QCoreApplication::processEvents();
    QCOMPARE(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"), g_glIntegrationGiven);
    QProcess env;
    env.start(QStringLiteral("/usr/bin/env"), {});
    QVERIFY(env.waitForFinished(10000));
    const QList<QByteArray> lines = env.readAllStandardOutput().split('\n');
    QByteArrayList seen;
    for (const QByteArray &line : lines)
        if (line.startsWith("QT_XCB_GL_INTEGRATION="))
            seen << line.mid(int(sizeof "QT_XCB_GL_INTEGRATION=") - 1);
    QCOMPARE(seen, g_glIntegrationGiven ? QByteArrayList {g_givenGlIntegration} : QByteArrayList {});
}

void TestBrowserSetup::viewsDrawWithoutGl()
{
    QWebEngineView view;
    view.resize(320, 200);
    view.show();
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.setHtml(QStringLiteral("<html><body style='margin:0;background:#00c000'></body></html>"));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
    QVERIFY(loaded.first().first().toBool());
    // The page really reaches the screen through the software compositor.
    QTRY_COMPARE_WITH_TIMEOUT(view.grab().toImage().pixelColor(160, 100), QColor(0, 0xc0, 0), 10000);

    if (QGuiApplication::platformName() != QLatin1String("xcb") || g_glIntegrationGiven)
        QSKIP("the GL driver check needs the X11 connection on the setup's own choice");
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char *driver : {"libGLX_mesa", "swrast_dri", "libLLVM", "libEGL_mesa"})
        QVERIFY2(!mapped.contains(driver), driver);
}

int main(int argc, char **argv)
{
    g_glIntegrationGiven = qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION");
    g_givenGlIntegration = qgetenv("QT_XCB_GL_INTEGRATION");
    return RunWindowTest<TestBrowserSetup>(argc, argv);
}

#include "tst_browser_setup.moc"
