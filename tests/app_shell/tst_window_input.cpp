// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
//
// What the user does to the main window's controls with mouse, wheel and keys: the marketplace
// tabs, the location, sort and page lists, and Qt's own texts of the controls.
#include "app/control_catalog.h"
#include "app/drop_down_combo.h"
#include "app/qvr_dlg.h"
#include "browser/listing_tabs.h"
#include "categories/category_panel.h"
#include "browser/explorer.h"
#include "browser/tab_strip.h"
#include "categories/my_tree_ctrl.h"
#include "unknown_server_window.h"
#include "window_test_main.h"

#include <QAbstractItemView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {
QString zh(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// The main window with its start-up done, so that the root category is there for a search.
struct Window : UnknownServerWindow
{
    bool started()
    {
        return showSettled() && QTest::qWaitFor([this] { return dlg->listingTabs().count() == 1; });
    }
    // The side of a marketplace in front (0 Taobao, 1 Paipai): its tab current, its tree and
    // search button shown, the Taobao-only filters enabled exactly on the Taobao side.
    bool shows(int market) const
    {
        const bool taobao = market == 0;
        bool filters = true;
        for (ControlId id : TaobaoOnlyFilterIds())
            filters = filters && dlg->control(id)->isEnabled() == taobao;
        return dlg->categories().marketTabs()->currentIndex() == market
            && dlg->categories().tree(Marketplace::Taobao)->isVisible() == taobao
            && dlg->categories().tree(Marketplace::Paipai)->isVisible() == !taobao
            && dlg->control(ControlId::TaobaoSearch)->isVisible() == taobao
            && dlg->control(ControlId::PaipaiSearch)->isVisible() == !taobao && filters;
    }
    DropDownCombo *combo(ControlId id) const { return qobject_cast<DropDownCombo *>(dlg->control(id)); }
};

void wheel(QWidget *w, int delta)
{
    const QPoint pos = w->rect().center();
    QWheelEvent event(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// The open list of a combo box: the window that holds its view.
QWidget *openList(QComboBox *combo)
{
    combo->showPopup();
    QWidget *list = combo->view()->window();
    return QTest::qWaitForWindowExposed(list) ? list : nullptr;
}

// Chinese text arrives as an input method's commit, as a user's input method sends it.
void typeText(QComboBox *combo, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(combo->lineEdit(), &event);
}

QRect globalRect(QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// A text of Qt's own with its accelerator and shortcut taken off: "撤销(&U)\tCtrl+Z" -> "撤销".
QString bareText(QString text)
{
    text = text.section(u'\t', 0, 0);
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove(u'&');
    return text.trimmed();
}

bool hasLatinLetters(const QString &text)
{
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}
} // namespace

class TestWindowInput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyMarketTabChangeSwitches_data();
    void everyMarketTabChangeSwitches();
    void typedLocationGoesInUnchanged();
    void listsDropBelowAtMostThirtyHigh_data();
    void listsDropBelowAtMostThirtyHigh();
    void listsAsWideAsTheirWidestEntry_data();
    void listsAsWideAsTheirWidestEntry();
    void qtTextsInChinese();
};

void TestWindowInput::everyMarketTabChangeSwitches_data()
{
    QTest::addColumn<std::function<void(QTabBar *, int)>>("change");
    QTest::newRow("click") << std::function<void(QTabBar *, int)>(
        [](QTabBar *tabs, int to) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(to).center()); });
    QTest::newRow("wheel") << std::function<void(QTabBar *, int)>([](QTabBar *, int) {});
    QTest::newRow("arrow keys") << std::function<void(QTabBar *, int)>([](QTabBar *tabs, int to) {
        tabs->setFocus();
        QTest::keyClick(tabs, to == 1 ? Qt::Key_Right : Qt::Key_Left);
    });
}

void TestWindowInput::everyMarketTabChangeSwitches()
{
    QFETCH(std::function<void(QTabBar *, int)>, change);
    Window w;
    QVERIFY(w.started());
    QTabBar *tabs = w.dlg->categories().marketTabs();
    // The wheel turns the tabs in its own direction: down to the next one, up to the one before.
    const bool byWheel = QByteArray(QTest::currentDataTag()) == "wheel";
    auto go = [&](int to) {
        if (byWheel)
            wheel(tabs, to == 1 ? -120 : 120);
        else
            change(tabs, to);
    };
    QVERIFY(w.shows(0));
    go(1);
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(w.shows(1));
    QVERIFY(w.dlg->categories().paipaiTopLevelRequested());
    QCOMPARE(w.dlg->categories().tree(Marketplace::Paipai)->topLevelItemCount(), 1);
    go(0);
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(w.shows(0));
}

void TestWindowInput::typedLocationGoesInUnchanged()
{
    Window w;
    QVERIFY(w.started());
    DropDownCombo *location = w.combo(ControlId::Location);
    QVERIFY(location);
    QCOMPARE(location->count(), 66);
    location->setFocus();
    location->lineEdit()->selectAll();
    typeText(location, zh(u"杭"));
    // Nothing completes "杭" into an entry of the list.
    QCOMPARE(location->currentText(), zh(u"杭"));
    QCOMPARE(location->lineEdit()->text(), zh(u"杭"));

    // Enter searches with the text as typed and adds nothing to the list.
    QTest::keyClick(location, Qt::Key_Return);
    QCOMPARE(location->count(), 66);
    QCOMPARE(location->currentText(), zh(u"杭"));
    QTRY_COMPARE(w.dlg->listingTabs().count(), 2);
    const QString url = w.dlg->listingTabs().current()->address();
    QVERIFY2(url.contains(zh(u"&area=杭&sort=")), qPrintable(url));

    // A whole entry typed by hand goes in as it is, too.
    location->lineEdit()->selectAll();
    typeText(location, zh(u"温州"));
    w.dlg->control<QPushButton>(ControlId::TaobaoSearch)->click();
    QCOMPARE(w.dlg->listingTabs().count(), 3);
    QVERIFY2(w.dlg->listingTabs().current()->address().contains(zh(u"&area=温州&sort=")),
             qPrintable(w.dlg->listingTabs().current()->address()));
    QCOMPARE(location->count(), 66);
}

void TestWindowInput::listsDropBelowAtMostThirtyHigh_data()
{
    QTest::addColumn<ControlId>("id");
    QTest::addColumn<int>("entries");
    QTest::newRow("page list 1008, 99 pages") << ControlId::PageList << 99;
    QTest::newRow("location 1016") << ControlId::Location << 66;
    QTest::newRow("sort order 1018") << ControlId::SortOrder << 5;
    QTest::newRow("credit 1021") << ControlId::CreditFrom << 20;
}

void TestWindowInput::listsDropBelowAtMostThirtyHigh()
{
    QFETCH(ControlId, id);
    QFETCH(int, entries);
    Window w;
    QVERIFY(w.started());
    DropDownCombo *combo = w.combo(id);
    QVERIFY(combo);
    if (id == ControlId::PageList) {
        for (int page = 1; page <= entries; ++page)
            combo->addItem(QString::number(page));
    }
    QCOMPARE(combo->count(), entries);
    QWidget *list = openList(combo);
    QVERIFY(list);
    QAbstractItemView *view = combo->view();
    const QRect box = globalRect(combo);
    const QRect dropped = globalRect(list);
    // Below the box, or above it where the screen has no room below; never over it (the list
    // may cover the box's bottom edge, as lists that drop down do).
    const bool below = dropped.top() >= box.bottom();
    const bool above = dropped.bottom() <= box.top();
    QVERIFY2(below || above,
             qPrintable(QStringLiteral("list %1,%2 %3x%4, box %5,%6 %7x%8")
                            .arg(dropped.x())
                            .arg(dropped.y())
                            .arg(dropped.width())
                            .arg(dropped.height())
                            .arg(box.x())
                            .arg(box.y())
                            .arg(box.width())
                            .arg(box.height())));
    const QRect screen = combo->screen()->availableGeometry();
    const int rowHeight = view->sizeHintForRow(0);
    QVERIFY(rowHeight > 0);
    if (screen.bottom() - box.bottom() >= dropped.height())
        QVERIFY(below);
    // At most 30 entries show; the rest are behind a scroll bar.
    const int shown = view->viewport()->height() / rowHeight;
    QVERIFY2(shown <= DropDownCombo::kMaxVisibleItems, qPrintable(QString::number(shown)));
    QCOMPARE(view->verticalScrollBar()->isVisible(), entries > shown);
    if (entries <= DropDownCombo::kMaxVisibleItems)
        QCOMPARE(shown, entries);
    combo->hidePopup();
}

void TestWindowInput::listsAsWideAsTheirWidestEntry_data()
{
    QTest::addColumn<ControlId>("id");
    QTest::newRow("sort order 1018") << ControlId::SortOrder;
    QTest::newRow("location 1016") << ControlId::Location;
    QTest::newRow("credit 1021") << ControlId::CreditFrom;
}

void TestWindowInput::listsAsWideAsTheirWidestEntry()
{
    QFETCH(ControlId, id);
    Window w;
    QVERIFY(w.started());
    DropDownCombo *combo = w.combo(id);
    QVERIFY(openList(combo));
    QAbstractItemView *view = combo->view();
    int widest = 0;
    for (int row = 0; row < combo->count(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        widest = std::max(widest, view->sizeHintForIndex(index).width());
    }
    QVERIFY2(view->viewport()->width() >= widest,
             qPrintable(QStringLiteral("%1 < %2").arg(view->viewport()->width()).arg(widest)));
    // The widest sort order, whole: "价格低到高".
    if (id == ControlId::SortOrder)
        QVERIFY(view->viewport()->width() >= view->fontMetrics().horizontalAdvance(zh(u"价格低到高")));
    combo->hidePopup();
}

void TestWindowInput::qtTextsInChinese()
{
    QCOMPARE(QLocale::system().name(), QStringLiteral("C"));
    Window w;
    QVERIFY(w.started());
    // The keyword edit's own menu: undo, redo, cut, copy, paste, delete, select all.
    const std::unique_ptr<QMenu> menu(w.dlg->control<QLineEdit>(ControlId::Keyword)->createStandardContextMenu());
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts << bareText(action->text());
    }
    QCOMPARE(texts.size(), 7);
    for (const QString &text : texts)
        QVERIFY2(!text.isEmpty() && !hasLatinLetters(text), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(zh(u"全选")), qPrintable(texts.join(u'|')));
    // The scroll buttons of the tab strips are announced in Chinese.
    int buttons = 0;
    for (QTabBar *tabs : {static_cast<QTabBar *>(w.dlg->listingTabs().strip()), w.dlg->categories().marketTabs()}) {
        for (QToolButton *b : tabs->findChildren<QToolButton *>()) {
            ++buttons;
            QVERIFY2(!b->accessibleName().isEmpty() && !hasLatinLetters(b->accessibleName()),
                     qPrintable(b->accessibleName()));
        }
    }
    QCOMPARE(buttons, 4);
}

int main(int argc, char **argv)
{
    // A user whose locale is not Chinese at all.
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    qputenv("LANGUAGE", "C");
    return RunWindowTest<TestWindowInput>(argc, argv);
}

#include "tst_window_input.moc"
