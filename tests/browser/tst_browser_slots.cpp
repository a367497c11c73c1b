// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// Every browser slot in use: one more tab is refused and nothing else changes.
#include "browser/browser_setup.h"
#include "browser/browser_texts.h"
#include "browser_fixture.h"
#include "window_test_main.h"

#include <QApplication>
#include <QProgressBar>

using namespace browsertest;

class TestBrowserSlots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void allSlotsInUse();
};

void TestBrowserSlots::allSlotsInUse()
{
    ListingHost w;
    QStringList status;
    connect(w.tabs.get(), &ListingTabs::statusText, this, [&](const QString &t) { status << t; });
    for (int i = 0; i < kListingSlots; ++i)
        QCOMPARE(w.openBlank(QString(), QString::number(i)), i);
    QCOMPARE(w.tabs->slotTable().inUseCount(), kListingSlots);
    const QStringList captions = w.captions();
    const int current = w.strip()->currentIndex();
    const int widgets = w.host->findChildren<CExplorer *>().size();
    const int bars = w.host->findChildren<QProgressBar *>().size();
    const auto serial = w.tab(98)->serial();

    QCOMPARE(w.openBlank(QString(), QStringLiteral("more"), true), -1);
    QCOMPARE(w.openTaobao(w.listingUrl(QStringLiteral("0")), QStringLiteral("more")), -1);
    QCOMPARE(status, QStringList(2, AllSlotsInUseText()));
    QCOMPARE(w.captions(), captions);
    QCOMPARE(w.strip()->currentIndex(), current);
    QCOMPARE(w.host->findChildren<CExplorer *>().size(), widgets);
    QCOMPARE(w.host->findChildren<QProgressBar *>().size(), bars);
    QCOMPARE(w.tab(98)->serial(), serial);
    QCOMPARE(w.vendor.requestsFor("/taobao/tbk_items.php").size(), 0);

    // A freed slot takes the next tab again.
    w.tabs->SelectBrowserTab(40);
    w.tabs->CloseBrowserTab(40);
    QCOMPARE(w.openBlank(QString(), QStringLiteral("again")), 40);
    QCOMPARE(w.strip()->tabText(w.strip()->count() - 1), QStringLiteral("again"));
}

int main(int argc, char **argv)
{
    // 99 views in one test: a few renderer processes shared between them keep the memory small.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--renderer-process-limit=2");
    return RunWindowTest<TestBrowserSlots>(argc, argv);
}

#include "tst_browser_slots.moc"
