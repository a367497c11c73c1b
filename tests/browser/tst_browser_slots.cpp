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
    Window w;
    for (int i = 0; i < kBrowserSlots; ++i)
        QCOMPARE(w.dlg->OpenBlankListingTab(QString(), QString::number(i), nullptr, w.dlg->m_treePaipai, false), i);
    QCOMPARE(w.dlg->FindFreeSlot(), -1);
    const QStringList captions = w.captions();
    const int current = w.strip()->currentIndex();
    const int widgets = w.dlg->findChildren<CExplorer *>().size();
    const int bars = w.dlg->findChildren<QProgressBar *>().size();
    const auto serial = w.dlg->slotSerial(98);

    QCOMPARE(w.dlg->OpenBlankListingTab(QString(), QStringLiteral("more"), nullptr, w.dlg->m_treePaipai, true), -1);
    w.dlg->OpenListingTab(w.listingUrl(QStringLiteral("0")), QStringLiteral("more"), nullptr, w.dlg->m_treeTaobao);
    QCOMPARE(w.dlg->windowTitle(), AllSlotsInUseText());
    QCOMPARE(w.captions(), captions);
    QCOMPARE(w.strip()->currentIndex(), current);
    QCOMPARE(w.dlg->findChildren<CExplorer *>().size(), widgets);
    QCOMPARE(w.dlg->findChildren<QProgressBar *>().size(), bars);
    QCOMPARE(w.dlg->slotSerial(98), serial);
    QCOMPARE(w.vendor.requestsFor("/taobao/tbk_items.php").size(), 0);

    // A freed slot takes the next tab again.
    w.dlg->SelectBrowserTab(40);
    w.dlg->CloseBrowserTab(40);
    QCOMPARE(w.dlg->OpenBlankListingTab(QString(), QStringLiteral("again"), nullptr, w.dlg->m_treePaipai, false), 40);
    QCOMPARE(w.strip()->tabText(w.strip()->count() - 1), QStringLiteral("again"));
}

int main(int argc, char **argv)
{
    // 99 views in one test: a few renderer processes shared between them keep the memory small.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--renderer-process-limit=2");
    return RunWindowTest<TestBrowserSlots>(argc, argv);
}

#include "tst_browser_slots.moc"
