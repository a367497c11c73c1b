// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/control_catalog.h"
#include "app/label_link.h"
#include "app/qvr_dlg.h"
#include "browser/browser_setup.h"
#include "browser/listing_tab.h"
#include "browser/listing_tabs.h"
#include "browser/tab_strip.h"
#include "categories/my_tree_ctrl.h"
#include "loopback_server.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"
#include "window_test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <mutex>

namespace {
// Drives the main window against scripted servers on the loopback address and checks what it shows
// at construction, while it starts up, on key presses and when it closes. A test makes its
// settings, then a WorkerHub, then the window, so the window is destroyed first. Requests run on
// workers, while their answers are handled in the window thread's event loop. Tests of the first
// state therefore run no event loop, and tests of later states wait in the QTRY macros, which do
// run it.
QByteArray utf16le(const QString &text)
{
    // The length is in bytes, two for each UTF-16 unit. The units are taken in the byte order of
    // the machine, which gives little-endian text on a little-endian host. QByteArray copies them,
    // so the result does not depend on the life of `text`.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// The vendor server of these tests: answers the version check at once with `version`.
struct VersionServer
{
    // The handler keeps its own copy of `version`, since it runs later, when the constructor's
    // argument may be gone.
    explicit VersionServer(const QString &version)
        : server([version](const LoopbackServer::Request &req) {
            LoopbackServer::Response r;
            if (req.target == "/taobao/version.php")
                r.body = utf16le(QStringLiteral("qvrver=") + version);
            else
                r.status = 404;
            // The target is compared as a whole, so the version path with a query added would get
            // the 404 as well.
            return r;
        })
    { }
    // Tests declare this object before the hub and the window, so the server is still there while
    // those two are being destroyed.
    LoopbackServer server;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initialStateBeforeAnyAnswer();
    void versionAnswerHandledOnlyAfterInit();
    void versionOutcome_data();
    void versionOutcome();
    void startupOrder_data();
    void startupOrder();
    void geometry_data();
    void geometry();
    void escapeNeverCloses();
    void windowMenu();
    void enterPressesVisibleSearchButton();
    void silentServerNeverFreezesWindow();
    void closingWhileWorkersWaitIsClean();
};

// Runs no event loop between construction and the checks, so an answer that has already come in
// cannot change what is compared.
void TestMainWindow::initialStateBeforeAnyAnswer()
{
    VersionServer vs(QStringLiteral("1.0.2"));
    ServerSettings settings(vs.server.host(), vs.server.host(), vs.server.host());
    WorkerHub hub;
    CQVRDlg dlg(settings, hub);
    QCOMPARE(dlg.windowTitle(), QString::fromUtf16(u"正在检查网络,请稍候..."));
    // The comma in this text is the full-width one, while the label of a finished check has an
    // ASCII comma; the two texts share no common prefix up to the comma.
    QCOMPARE(dlg.control<QLabel>(ControlId::VersionLabel)->text(),
             QString::fromUtf16(u"当前版本V1.0.2，正在检查更新..."));
    QCOMPARE(dlg.control<QComboBox>(ControlId::Location)->currentText(), QString::fromUtf16(u"所有地区"));
    QCOMPARE(dlg.control<QComboBox>(ControlId::Location)->count(), 66);
    QVERIFY(dlg.control<QComboBox>(ControlId::Location)->isEditable());
    QCOMPARE(dlg.control<QComboBox>(ControlId::SortOrder)->currentText(), QString::fromUtf16(u"默认排序"));
    QVERIFY(!dlg.control<QComboBox>(ControlId::SortOrder)->isEditable());
    QCOMPARE(dlg.control<QComboBox>(ControlId::CreditFrom)->count(), 20);
    QCOMPARE(dlg.control<QComboBox>(ControlId::CreditFrom)->currentIndex(), 0);
    // The lower bound starts at the first of the 20 entries and the upper bound at the last, index
    // 19, so the range at first covers the whole scale.
    QCOMPARE(dlg.control<QComboBox>(ControlId::CreditTo)->currentIndex(), 19);
    // A credit entry is shown by its icon alone, so an empty text is expected, and a missing icon
    // would leave a blank row.
    QVERIFY(dlg.control<QComboBox>(ControlId::CreditTo)->itemText(5).isEmpty());
    QVERIFY(!dlg.control<QComboBox>(ControlId::CreditTo)->itemIcon(19).isNull());
    for (ControlId id : {ControlId::LowPrice, ControlId::HighPrice}) {
        QVERIFY(dlg.control<QLineEdit>(id)->text().isEmpty());
        // Nine characters hold at most 999999999, which still fits a signed 32-bit integer.
        QCOMPARE(dlg.control<QLineEdit>(id)->maxLength(), 9);
    }
    for (ControlId id :
         {ControlId::AutoSend, ControlId::Guarantee, ControlId::Mall, ControlId::CashCoupon, ControlId::CashOnDelivery,
          ControlId::RealDescribe, ControlId::SevenDaysReturn, ControlId::VipCard, ControlId::Overseas})
        QVERIFY(!dlg.control<QCheckBox>(id)->isChecked());
    auto *marketTabs = dlg.control<QTabBar>(ControlId::MarketTabs);
    QCOMPARE(marketTabs->count(), 2);
    QCOMPARE(marketTabs->tabText(0), QString::fromUtf16(u"淘宝网"));
    QCOMPARE(marketTabs->tabText(1), QString::fromUtf16(u"拍拍网"));
    QCOMPARE(marketTabs->currentIndex(), 0);
    // The first listing tab opens later in the start-up, as startupOrder() shows; construction
    // alone must take no slot.
    QCOMPARE(dlg.listingTabs().count(), 0);
    QCOMPARE(dlg.listingTabs().slotTable().inUseCount(), 0);
    auto *taobaoTree = dlg.control<CMyTreeCtrl>(ControlId::TaobaoTree);
    // The first operand guards the second, since iconAt() can come back with nothing to
    // dereference. Index 82 filled and 83 empty marks the end of the icons.
    QVERIFY(taobaoTree->iconAt(82) && !taobaoTree->iconAt(82)->isNull());
    QVERIFY(!taobaoTree->iconAt(83));
    for (ControlId id : {ControlId::CreditFrom, ControlId::CreditTo})
        for (int i = 0; i < 20; ++i)
            QVERIFY(!dlg.control<QComboBox>(id)->itemIcon(i).isNull());
    QCOMPARE(dlg.control<CWebTabCtrl>(ControlId::BrowserTabs)->tabImages().size(), 2);
    auto *link = dlg.control<CLabelLink>(ControlId::VendorLink);
    // Compares the text with its own trimmed form: the test is for stray blanks at the ends and
    // does not fix the wording.
    QCOMPARE(link->text(), link->text().trimmed());
    QVERIFY(!link->text().isEmpty());
    // Fixed size, a minimise box, no maximise box.
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QVERIFY(dlg.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(dlg.windowFlags() & Qt::WindowMaximizeButtonHint));
}

// Shows that a finished request alone changes nothing in the window: its result must wait for the
// event loop.
void TestMainWindow::versionAnswerHandledOnlyAfterInit()
{
    VersionServer vs(QStringLiteral("1.0.2"));
    ServerSettings settings(vs.server.host(), vs.server.host(), vs.server.host());
    WorkerHub hub;
    CQVRDlg dlg(settings, hub);
    // The answer is on its way at once; without the window thread's event loop it is not handled.
    for (int waited = 0; vs.server.requestCount() < 1 && waited < 5000; waited += 5)
        QTest::qSleep(5);
    // The request has reached the server by now; this gives the answer time to get back to the
    // worker. qSleep() handles no events, whereas qWait() would let the window take the answer and
    // spoil the next check.
    QTest::qSleep(200);
    QCOMPARE(dlg.control<QLabel>(ControlId::VersionLabel)->text(),
             QString::fromUtf16(u"当前版本V1.0.2，正在检查更新..."));
    // QTRY_COMPARE runs the event loop between its attempts, which is when the waiting answer is
    // handled.
    QTRY_COMPARE(dlg.control<QLabel>(ControlId::VersionLabel)->text(),
                 QString::fromUtf16(u"当前版本V1.0.2,已经是最新版"));
}

void TestMainWindow::versionOutcome_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("updateShown");
    QTest::newRow("current") << QStringLiteral("1.0.2") << true << QString::fromUtf16(u"当前版本V1.0.2,已经是最新版")
                             << false;
    QTest::newRow("newer") << QStringLiteral("1.0.3") << true << QString::fromUtf16(u"发现新版本,建议您更新") << true;
    // The version stays empty because this row never asks the server for it.
    QTest::newRow("no server") << QString() << false << QString::fromUtf16(u"抱歉,版本信息读取失败") << false;
}

void TestMainWindow::versionOutcome()
{
    QFETCH(QString, version);
    QFETCH(bool, serverUp);
    QFETCH(QString, label);
    QFETCH(bool, updateShown);
    // The server is made for the row without a server too, but that row's settings point at the
    // refused port instead.
    VersionServer vs(version);
    const QString refused = QStringLiteral("127.0.0.1:%1").arg(LoopbackServer::refusedPort());
    const QString host = serverUp ? vs.server.host() : refused;
    // One host serves as primary and as backup, so in the row without a server the second attempt
    // is refused as well and the check really fails.
    ServerSettings settings(host, host, host);
    WorkerHub hub;
    CQVRDlg dlg(settings, hub);
    // isVisible() is false for a child of a hidden window, so the button can be judged only after
    // this.
    dlg.show();
    QTRY_COMPARE(dlg.control<QLabel>(ControlId::VersionLabel)->text(), label);
    // Compared once, without waiting: the button must already be in its final state when the label
    // has its final text.
    QCOMPARE(dlg.control<QPushButton>(ControlId::Update)->isVisible(), updateShown);
}

// Both rows expect the same steps and differ only in the label: a failed version check must not
// hold up the rest of the start-up.
void TestMainWindow::startupOrder_data()
{
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<QString>("label");
    QTest::newRow("answered") << true << QString::fromUtf16(u"当前版本V1.0.2,已经是最新版");
    QTest::newRow("no server") << false << QString::fromUtf16(u"抱歉,版本信息读取失败");
}

void TestMainWindow::startupOrder()
{
    // What the user sees, in order: the checking title, the version label, the root item, the
    // first listing tab and the top-level request's status title; however early the requests
    // go out.
    QFETCH(bool, serverUp);
    QFETCH(QString, label);
    // The handler adds to `targets` on the server's side while the test reads it, so both take
    // this lock.
    std::mutex targetsMutex;
    QStringList targets;
    LoopbackServer server([&](const LoopbackServer::Request &req) {
        {
            std::lock_guard<std::mutex> lock(targetsMutex);
            // Cuts the query off: "/taobao/tb_itemcats.php?parent_cid=0" is stored as
            // "/taobao/tb_itemcats.php".
            targets << QString::fromUtf8(req.target).section(u'?', 0, 0);
        }
        LoopbackServer::Response r;
        if (req.target == "/taobao/version.php")
            r.body = utf16le(QStringLiteral("qvrver=1.0.2"));
        else
            r.status = 404;
        return r;
    });
    const QString host = serverUp ? server.host() : QStringLiteral("127.0.0.1:%1").arg(LoopbackServer::refusedPort());
    ServerSettings settings(host, host, host);
    WorkerHub hub;
    CQVRDlg dlg(settings, hub);
    auto *versionLabel = dlg.control<QLabel>(ControlId::VersionLabel);
    auto *tree = dlg.control<CMyTreeCtrl>(ControlId::TaobaoTree);
    // Each step with what the user sees of the steps before it.
    QStringList seen {QStringLiteral("title ") + dlg.windowTitle() + QStringLiteral(" | label ")
                      + versionLabel->text()};
    // An invalid parent means a top-level row, so children added under the root item are not
    // recorded. The text is read inside the signal, which requires the item to have it before it
    // goes into the tree.
    connect(tree->model(), &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &parent, int first) {
        if (!parent.isValid() && first == 0)
            seen << QStringLiteral("root ") + tree->topLevelItem(0)->text(0) + QStringLiteral(" | label ")
                    + versionLabel->text();
    });
    // The signal can carry a null tab, and it comes again for later tabs; the count of 1 keeps
    // this to the first. The selected item is recorded to show that the tree selection comes
    // before the tab.
    connect(&dlg.listingTabs(), &ListingTabs::currentChanged, this, [&](ListingTab *tab) {
        if (tab && dlg.listingTabs().count() == 1)
            seen << QStringLiteral("tab ") + QUrl(tab->address()).path() + QStringLiteral(" | selected ")
                    + (tree->currentItem() ? tree->currentItem()->text(0) : QString());
    });
    // The tab count in the entry proves that the tab was already open when the title changed.
    connect(&dlg, &QWidget::windowTitleChanged, this, [&](const QString &title) {
        seen << QStringLiteral("title ") + title + QStringLiteral(" | tabs ")
                + QString::number(dlg.listingTabs().count());
    });
    // The connections above come before any event is handled, so no step is lost. The first title
    // was set during construction, before one could connect, and was therefore read directly into
    // `seen`.
    dlg.show();
    QTRY_VERIFY(seen.size() >= 4);
    const QStringList expected {
        QString::fromUtf16(u"title 正在检查网络,请稍候... | label 当前版本V1.0.2，正在检查更新..."),
        QStringLiteral("root ") + QString::fromUtf16(u"所有商品") + QStringLiteral(" | label ") + label,
        QStringLiteral("tab /taobao/tbk_items.php | selected ") + QString::fromUtf16(u"所有商品"),
        QString::fromUtf16(u"title 正在读取类目数据,请稍候... | tabs 1"),
    };
    // Further title changes may follow while waiting, so only the first four entries are compared.
    QCOMPARE(seen.mid(0, 4), expected);
    if (serverUp) {
        // The version request went out first, the top-level request after the answer.
        QTRY_VERIFY([&] {
            // Taken anew for each attempt and let go in between; held across the whole wait, it
            // would block the handler that adds the awaited target.
            std::lock_guard<std::mutex> lock(targetsMutex);
            return targets.contains(QStringLiteral("/taobao/tb_itemcats.php"));
        }());
        std::lock_guard<std::mutex> lock(targetsMutex);
        // value(0) gives an empty string for an empty list, where operator[] would be out of
        // range.
        QCOMPARE(targets.value(0), QStringLiteral("/taobao/version.php"));
    }
}

void TestMainWindow::geometry_data()
{
    QTest::addColumn<ControlId>("id");
    // The two combo kinds get no row, so their rectangles are not tested here. The id number
    // serves as the row name, 1012 for the keyword field, and can do so because ids are unique.
    for (const ControlSpec &c : MainWindowControls())
        if (c.id != ControlId::None && c.kind != ControlKind::Combo && c.kind != ControlKind::ComboEx)
            QTest::newRow(qPrintable(QString::number(ToInt(c.id)))) << c.id;
}

void TestMainWindow::geometry()
{
    QFETCH(ControlId, id);
    // Nothing in this test depends on an answer, so no server is made and the hosts are mere
    // placeholders on the loopback address.
    ServerSettings settings(QStringLiteral("127.0.0.1:1"), QStringLiteral("127.0.0.1:1"),
                            QStringLiteral("127.0.0.1:1"));
    WorkerHub hub;
    CQVRDlg dlg(settings, hub);
    const ControlSpec *c = FindControlSpec(id);
    QCOMPARE(dlg.control(id)->geometry(), DialogUnitsToPixels(c->x, c->y, c->width, c->height));
    // The window is never shown here, so isVisible() would be false for every control;
    // isVisibleTo() tells whether the control would appear together with the window.
    QCOMPARE(dlg.control(id)->isVisibleTo(&dlg), c->visible);
}

void TestMainWindow::escapeNeverCloses()
{
    ServerSettings settings(QStringLiteral("127.0.0.1:1"), QStringLiteral("127.0.0.1:1"),
                            QStringLiteral("127.0.0.1:1"));
    WorkerHub hub;
    CQVRDlg dlg(settings, hub);
    dlg.show();
    // Focus and key presses are tried only once the window is on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // A key that a control does not accept goes on to its parent, so each of these different kinds
    // of control is a separate way for Escape to reach the window.
    for (ControlId id : {ControlId::Keyword, ControlId::Location, ControlId::TaobaoSearch, ControlId::TaobaoTree,
                         ControlId::BrowserTabs}) {
        QWidget *w = dlg.control(id);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY2(dlg.isVisible(), qPrintable(QString::number(ToInt(id))));
    }
    // Also sent to the window itself, with no child in between.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.close()); // the close box still closes
    QVERIFY(!dlg.isVisible());
}

void TestMainWindow::windowMenu()
{
    ServerSettings settings(QStringLiteral("127.0.0.1:1"), QStringLiteral("127.0.0.1:1"),
                            QStringLiteral("127.0.0.1:1"));
    WorkerHub hub;
    CQVRDlg dlg(settings, hub);
    const auto menu = dlg.CreateWindowMenu();
    const QList<QAction *> actions = menu->actions();
    // Guards the two fixed positions read below.
    QVERIFY(actions.size() >= 2);
    QCOMPARE(actions[0]->text(), QString::fromUtf16(u"关于(&A)"));
    QVERIFY(actions[1]->isSeparator());
    // The window has a fixed size, so no entry may offer to maximise it.
    for (const QAction *a : actions)
        QVERIFY(!a->text().contains(QString::fromUtf16(u"最大化")));
}

void TestMainWindow::enterPressesVisibleSearchButton()
{
    ServerSettings settings(QStringLiteral("127.0.0.1:1"), QStringLiteral("127.0.0.1:1"),
                            QStringLiteral("127.0.0.1:1"));
    WorkerHub hub;
    CQVRDlg dlg(settings, hub);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    int taobao = 0, paipai = 0;
    connect(dlg.control<QPushButton>(ControlId::TaobaoSearch), &QPushButton::clicked, this, [&] { ++taobao; });
    connect(dlg.control<QPushButton>(ControlId::PaipaiSearch), &QPushButton::clicked, this, [&] { ++paipai; });
    dlg.control(ControlId::Keyword)->setFocus();
    // keyClick() delivers the key before it returns and the lambdas run directly on the click, so
    // the counts can be compared at once.
    QTest::keyClick(dlg.control(ControlId::Keyword), Qt::Key_Return);
    QCOMPARE(taobao, 1);
    QCOMPARE(paipai, 0);
    // Swaps the two buttons by hand: the same key must now press the other one, and `taobao`
    // staying at 1 shows that a hidden button is not pressed.
    dlg.control(ControlId::TaobaoSearch)->hide();
    dlg.control(ControlId::PaipaiSearch)->show();
    QTest::keyClick(dlg.control(ControlId::Keyword), Qt::Key_Return);
    QCOMPARE(taobao, 1);
    QCOMPARE(paipai, 1);
}

void TestMainWindow::silentServerNeverFreezesWindow()
{
    LoopbackServer silent([](const LoopbackServer::Request &) {
        LoopbackServer::Response r;
        // The connection is accepted but no answer follows, which keeps the worker waiting until
        // something ends the transfer.
        r.mode = LoopbackServer::Response::Mode::SilentAfterAccept;
        return r;
    });
    ServerSettings settings(silent.host(), silent.host(), silent.host());
    WorkerHub hub;
    {
        // The inner block destroys the window while the worker still waits; the hub outlives it
        // and is shut down afterwards.
        CQVRDlg dlg(settings, hub);
        dlg.show();
        QTRY_COMPARE(silent.requestCount(), 1);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(10);
        // Twenty ticks of 10 ms take about 200 ms of running event loop; a window thread blocked
        // on the network would give none and run into the time limit.
        QTRY_VERIFY(ticks >= 20); // the window thread keeps running while the worker waits
        QCOMPARE(dlg.control<QLabel>(ControlId::VersionLabel)->text(),
                 QString::fromUtf16(u"当前版本V1.0.2，正在检查更新..."));
        QVERIFY(dlg.close());
    }
    hub.shutdown(); // ends the waiting transfer; a hang here fails the test by its time limit
    QCOMPARE(hub.runningWorkers(), 0);
}

void TestMainWindow::closingWhileWorkersWaitIsClean()
{
    // The version answer arrives while the window is being closed, or after it is gone.
    VersionServer vs(QStringLiteral("1.0.3"));
    ServerSettings settings(vs.server.host(), vs.server.host(), vs.server.host());
    // The moment at which the answer arrives differs from run to run, so many rounds are needed to
    // meet the different orders. Each has its own hub, since shutdown() ends it.
    for (int round = 0; round < 100; ++round) {
        WorkerHub hub;
        // Held by a pointer so that the window can go at a chosen moment while the hub lives on.
        auto dlg = std::make_unique<CQVRDlg>(settings, hub);
        // Odd rounds handle events once before the window goes, even rounds destroy it straight
        // after construction.
        if (round % 2)
            QCoreApplication::processEvents();
        dlg.reset();
        // Anything still queued for the window is handled now, after its end, and must not touch
        // it.
        QCoreApplication::processEvents();
        hub.shutdown();
        QCOMPARE(hub.runningWorkers(), 0);
    }
}

int main(int argc, char **argv)
{
    return RunWindowTest<TestMainWindow>(argc, argv);
}

#include "tst_main_window.moc"
