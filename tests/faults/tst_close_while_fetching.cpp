// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Closing the main window while 20 fetches run against a slow server, a hundred times in a
// row, each time at another moment of the fetches: before they have connected, while every
// one waits for its answer, and while answers are being handled. Nothing may crash, no worker
// may outlive its hub, and everything the window made must go with it: windows, browsers and
// category nodes are counted here, every other block by the leak checker of the sanitizer build.
#include "browser/browser_setup.h"
#include "browser/explorer.h"
#include "browser/tab_strip.h"
#include "hostile_vendor.h"
#include "listings/search_queries.h"
#include "net/request_paths.h"
#include "net/request_text.h"
#include "window_test_main.h"

#include <QApplication>
#include <QPointer>

using namespace faulttest;

namespace {
constexpr int kRounds = 100;
constexpr int kCategoryFetches = 10; // the start-up's own and nine more
constexpr int kPaipaiFetches = 10;

// Answers that come in small pieces with pauses: every fetch lasts a while.
LoopbackServer::Response slowly(LoopbackServer::Response r, int pieceSize)
{
    r.chunkSize = pieceSize;
    r.chunkDelayMs = 15;
    return r;
}

void scriptSlowServer(HostileVendor &vendor)
{
    LoopbackServer::Response cats = soundAnswer(Kind::TaobaoCategories);
    cats.body = categoryAnswer({{"16", zh(u"女装").toUtf8()}, {"30", zh(u"男装").toUtf8()}});
    vendor.script(Kind::TaobaoCategories, slowly(cats, 64));
    LoopbackServer::Response paipai = soundAnswer(Kind::PaipaiSearch);
    paipai.body = paipaiAnswer({"rec-1", "rec-2", "rec-3"});
    vendor.script(Kind::PaipaiSearch, slowly(paipai, 256));
    vendor.script(Kind::Listing, slowly(soundAnswer(Kind::Listing), 16));
}

int fetchRequests(const HostileVendor &vendor)
{
    return vendor.count(Kind::TaobaoCategories) + vendor.count(Kind::PaipaiSearch);
}
} // namespace

class TestCloseWhileFetching : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hundredCloses();
};

void TestCloseWhileFetching::hundredCloses()
{
    const int liveBefore = CategoryItem::liveCount();
    int handledBeforeClose = 0; // rounds in which some answer had been handled at the close
    for (int round = 0; round < kRounds; ++round) {
        HostileVendor vendor; // per round, so that its connection threads end with the round
        scriptSlowServer(vendor);
        QPointer<CQVRDlg> window;
        QList<QPointer<CExplorer>> browsers;
        {
            WorkerHub hub;
            ServerSettings settings(vendor.host(), vendor.host(), vendor.host());
            auto dlg = std::make_unique<CQVRDlg>(settings, hub);
            window = dlg.get();
            dlg->show();
            // The start-up goes on: the first tab and the top-level category fetch.
            QVERIFY2(QTest::qWaitFor([&] { return dlg->listingTabs().count() == 1; }, 30000),
                     qPrintable(QStringLiteral("round %1").arg(round)));
            CMyTreeCtrl *tree = dlg->categories().tree(Marketplace::Taobao);
            // Categories of their own whose children are asked for, each its own request.
            QList<QTreeWidgetItem *> parents;
            for (int i = 1; i < kCategoryFetches; ++i) {
                auto *item = new CategoryItem(QString::number(i), CategoryNode {1, 1, QString::number(i), 0});
                tree->addTopLevelItem(item);
                parents << item;
                dlg->categories().requestCategories(Marketplace::Taobao, item, QStringLiteral("fetching"));
            }
            const int ownItems = 1 + int(parents.size()); // "所有商品" and the ones above
            auto answersHandled = [&] {
                if (tree->topLevelItemCount() > ownItems)
                    return true;
                return std::any_of(parents.begin(), parents.end(),
                                   [](QTreeWidgetItem *p) { return p->childCount() > 0; });
            };
            for (int i = 0; i < kPaipaiFetches; ++i) {
                const QString query = PaipaiCategoryPath(QString::number(100 + i), MakeTimestamp());
                ListingTab *tab = dlg->listingTabs().OpenBlankListingTab(query, QString::number(i),
                                                                         {Marketplace::Paipai, nullptr}, false);
                QVERIFY(tab);
                tab->lockScripts();
                dlg->listings().startPaipaiFetch(tab, query);
            }
            const int fetches = kCategoryFetches + kPaipaiFetches;
            // The moment of the close moves through the fetches from round to round.
            switch (round % 4) {
            case 0: // at once: some have not even connected
                break;
            case 1: // every request is on the wire, no answer complete
                QVERIFY(QTest::qWaitFor([&] { return fetchRequests(vendor) == fetches; }, 30000));
                break;
            case 2: // the first answers have been handled
                QVERIFY(QTest::qWaitFor(answersHandled, 30000));
                break;
            case 3: // a few rounds of events more: answers arrive while the window goes
                QVERIFY(QTest::qWaitFor([&] { return fetchRequests(vendor) == fetches; }, 30000));
                QTest::qWait(20 + 10 * (round % 7));
                break;
            }
            if (answersHandled())
                ++handledBeforeClose;
            for (CExplorer *b : dlg->findChildren<CExplorer *>())
                browsers << b;
            QCOMPARE(browsers.size(), 1 + kPaipaiFetches);

            dlg->close();
            dlg.reset();
            // Shutdown aborts the transfers still running and joins every worker; the ones
            // that wait to hand over are released unrun and free what they carry.
            hub.shutdown();
            QCOMPARE(hub.runningWorkers(), 0);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
        for (const QPointer<CExplorer> &b : browsers)
            QVERIFY(!b);
        QCOMPARE(CategoryItem::liveCount(), liveBefore);
    }
    // The rounds did reach the moments they were meant to: answers were handled before some
    // closes (the rounds that wait for them) and not before others.
    QVERIFY(handledBeforeClose >= kRounds / 4);
    QVERIFY(handledBeforeClose < kRounds);
}

int main(int argc, char **argv)
{
    return RunWindowTest<TestCloseWhileFetching>(argc, argv);
}

#include "tst_close_while_fetching.moc"
