// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// The program reads no command line: Qt's own options given to it reach no part of Qt. The
// application object of this test is made as the program makes its own, from a command line
// full of such options.
#include "app/qvr_app.h"
#include "window_test_main.h"

#include <QApplication>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <vector>

class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void qtOptionsHaveNoEffect();
};

void TestCommandLine::qtOptionsHaveNoEffect()
{
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    QVERIFY2(qApp->styleSheet().isEmpty(), qPrintable(qApp->styleSheet()));
    QVERIFY(QGuiApplication::platformName() != QLatin1String("minimal"));
    QVERIFY(QApplication::style()->name() != QLatin1String("windows"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("quelvar"));
    const QStringList arguments = QCoreApplication::arguments();
    for (const char *option : {"-reverse", "-stylesheet", "-platform", "-style", "-qwindowtitle"})
        QVERIFY2(!arguments.contains(QLatin1String(option)), qPrintable(arguments.join(u' ')));
    QWidget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.layoutDirection(), Qt::LeftToRight);
    QVERIFY(w.windowTitle().isEmpty());
}

int main(int argc, char **argv)
{
    PrepareWindowTestProcess();
    // A style sheet that would turn every widget red, for -stylesheet to name.
    QTemporaryDir dir;
    const QByteArray sheet = dir.filePath(QStringLiteral("red.qss")).toLocal8Bit();
    if (FILE *f = std::fopen(sheet.constData(), "w")) {
        std::fputs("QWidget { background: red; }", f);
        std::fclose(f);
    }
    std::vector<QByteArray> line = {argc > 0 ? QByteArray(argv[0]) : QByteArray("quelvar"),
                                    "-reverse",
                                    "-stylesheet",
                                    sheet,
                                    "-platform",
                                    "minimal",
                                    "-style",
                                    "windows",
                                    "-qwindowtitle",
                                    "hijacked"};
    std::vector<char *> programArgv;
    for (QByteArray &a : line)
        programArgv.push_back(a.data());
    programArgv.push_back(nullptr);
    BrowserEngineArguments arguments = CQVRApp::ApplicationArguments(int(line.size()), programArgv.data());
    QApplication app(arguments.argc(), arguments.argv());
    CQVRApp::PrepareApplication(app);
    TestCommandLine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_command_line.moc"
