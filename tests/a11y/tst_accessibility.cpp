// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/control_catalog.h"
#include "browser/listing_tab.h"
#include "browser/tab_strip.h"
#include "browser/tab_strip_geometry.h"
#include "started_window.h"
#include "window_test_main.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QWebEngineView>
#include <QWindow>

using namespace a11ytest;

namespace {
// Roles of what a user acts on: each must say what it is.
bool isInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::PageTab:
    case QAccessible::PageTabList:
    case QAccessible::Tree:
    case QAccessible::TreeItem:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

QString describe(QAccessibleInterface *node)
{
    QString text = QString::number(node->role(), 16) + u' ' + node->text(QAccessible::Name);
    if (QObject *o = node->object())
        text += QStringLiteral(" (%1 \"%2\")").arg(QLatin1String(o->metaObject()->className()), o->objectName());
    return text;
}

// Every node below root, depth first, with the path of names that leads to it. The pages inside
// the browsers are the vendor's documents, not controls of this window: the walk stops at them.
struct Walk
{
    struct Node
    {
        QAccessibleInterface *node;
        QString path;
    };
    QList<Node> nodes;
    void visit(QAccessibleInterface *node, const QString &path, int depth = 0)
    {
        QVERIFY2(depth < 64, qPrintable(path));
        nodes.append({node, path});
        if (qobject_cast<QWebEngineView *>(node->object()))
            return;
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *c = node->child(i);
            QVERIFY2(c, qPrintable(path + QStringLiteral(" / child %1 missing").arg(i)));
            visit(c, path + QStringLiteral(" / ") + describe(c), depth + 1);
        }
    }
    QAccessibleInterface *find(QObject *object) const
    {
        for (const Node &n : nodes)
            if (n.node->object() == object)
                return n.node;
        return nullptr;
    }
};

QAccessibleInterface *childWithRole(QAccessibleInterface *node, QAccessible::Role role)
{
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i) && node->child(i)->role() == role)
            return node->child(i);
    return nullptr;
}

QStringList creditLevels()
{
    QStringList out;
    for (const char16_t *group : {u"心", u"钻", u"冠", u"金冠"})
        for (int n = 1; n <= 5; ++n)
            out << QString::number(n) + QString::fromUtf16(group);
    return out;
}

QWidget *focusedControl()
{
    // A control's inner widgets (a combo box's edit) count as the control.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty() || qobject_cast<QWebEngineView *>(w))
            return w;
    return nullptr;
}
} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyInteractiveNodeHasRoleAndName();
    void controlNames_data();
    void controlNames();
    void creditItemsNamedByLevel();
    void tabStripAsPageTabList();
    void tabKeys_data();
    void tabKeys();
    void tabFollowsTemplateOrder();
    void enterPressesFocusedButton();

private:
    void keepOnlyFirstTab();
    std::unique_ptr<BundledServer> m_srv;
    std::unique_ptr<BundledWindow> m_w;
    CWebTabCtrl *strip() const { return m_w->tabs().strip(); }
    QWidget *control(ControlId id) const { return m_w->dlg->control(id); }
};

void TestAccessibility::initTestCase()
{
    m_srv = std::make_unique<BundledServer>();
    QVERIFY2(m_srv->start(), qPrintable(m_srv->failure()));
    m_w = std::make_unique<BundledWindow>(*m_srv);
    QVERIFY(startedWithPage(*m_w));
    m_w->dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w->dlg.get()));
}

void TestAccessibility::cleanupTestCase()
{
    m_w.reset();
    m_srv.reset();
}

void TestAccessibility::everyInteractiveNodeHasRoleAndName()
{
    QVERIFY(openTab(*m_w, zh(u"第二个标签")));
    Walk walk;
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(m_w->dlg.get());
    QVERIFY(root);
    walk.visit(root, describe(root));
    if (QTest::currentTestFailed())
        return;
    if (qEnvironmentVariableIsSet("QUELVAR_DUMP_ACCESSIBLE"))
        for (const Walk::Node &n : walk.nodes)
            qInfo("%s", qPrintable(n.path));

    QStringList unnamed;
    int interactive = 0;
    for (const Walk::Node &n : walk.nodes) {
        if (n.node->role() == QAccessible::NoRole)
            unnamed << QStringLiteral("no role: ") + n.path;
        const bool acted = isInteractive(n.node->role()) || n.node->state().editable;
        // A progress bar is not acted on, but a reader announces it: it says what it measures.
        if (!acted && n.node->role() != QAccessible::ProgressBar)
            continue;
        interactive += acted;
        if (n.node->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << n.path;
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    // Each tab's progress bar was among them, the hidden tab's too.
    for (int i = 0; i < m_w->tabs().count(); ++i) {
        QAccessibleInterface *bar = walk.find(m_w->tabs().tabAt(i)->progressBar());
        QVERIFY2(bar, qPrintable(QString::number(i)));
        QCOMPARE(bar->role(), QAccessible::ProgressBar);
    }
    // Every control of the template is in the tree, the hidden ones included.
    for (const ControlSpec &c : MainWindowControls()) {
        if (c.id != ControlId::None)
            QVERIFY2(walk.find(control(c.id)), qPrintable(QString::number(ToInt(c.id))));
    }
    // The walk reached the items inside the controls: categories, tabs, list entries.
    QVERIFY2(interactive > 150, qPrintable(QString::number(interactive)));
}

void TestAccessibility::controlNames_data()
{
    QTest::addColumn<ControlId>("id");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    const int edit = QAccessible::EditableText, combo = QAccessible::ComboBox, button = QAccessible::PushButton;
    QTest::newRow("keyword") << ControlId::Keyword << edit << zh(u"关键字");
    QTest::newRow("lowest price") << ControlId::LowPrice << edit << zh(u"价格 下限");
    QTest::newRow("highest price") << ControlId::HighPrice << edit << zh(u"价格 上限");
    QTest::newRow("credit from") << ControlId::CreditFrom << combo << zh(u"信用 下限");
    QTest::newRow("credit to") << ControlId::CreditTo << combo << zh(u"信用 上限");
    QTest::newRow("location") << ControlId::Location << combo << zh(u"地区");
    QTest::newRow("sort order") << ControlId::SortOrder << combo << zh(u"排序");
    QTest::newRow("page list") << ControlId::PageList << combo << zh(u"页码");
    QTest::newRow("Taobao search") << ControlId::TaobaoSearch << button << zh(u"搜搜淘宝");
    QTest::newRow("Paipai search") << ControlId::PaipaiSearch << button << zh(u"搜搜拍拍");
    QTest::newRow("first page") << ControlId::FirstPage << button << zh(u"首页");
    QTest::newRow("previous page") << ControlId::PrevPage << button << zh(u"上一页");
    QTest::newRow("next page") << ControlId::NextPage << button << zh(u"下一页");
    QTest::newRow("last page") << ControlId::LastPage << button << zh(u"尾页");
    QTest::newRow("update") << ControlId::Update << button << zh(u"更新程序");
    QTest::newRow("option box") << ControlId::SevenDaysReturn << int(QAccessible::CheckBox) << zh(u"7天退换");
    QTest::newRow("Taobao tree") << ControlId::TaobaoTree << int(QAccessible::Tree) << zh(u"淘宝网分类");
    QTest::newRow("Paipai tree") << ControlId::PaipaiTree << int(QAccessible::Tree) << zh(u"拍拍网分类");
    QTest::newRow("marketplaces") << ControlId::MarketTabs << int(QAccessible::PageTabList) << zh(u"购物网站");
    QTest::newRow("browser tabs") << ControlId::BrowserTabs << int(QAccessible::PageTabList) << zh(u"网页标签");
    QTest::newRow("vendor link") << ControlId::VendorLink << int(QAccessible::Link) << zh(u"Quelvar导航");
}

void TestAccessibility::controlNames()
{
    QFETCH(ControlId, id);
    QFETCH(int, role);
    QFETCH(QString, name);
    QWidget *w = control(id);
    QVERIFY(w);
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(w);
    QVERIFY(node);
    QCOMPARE(int(node->role()), role);
    // On Linux the stock combo box and tab bar say their current entry as their name; the label
    // is their accessible name, said when the entry is empty.
    const bool saysEntry = node->role() == QAccessible::ComboBox || id == ControlId::MarketTabs;
    const QString said = saysEntry ? w->accessibleName() : node->text(QAccessible::Name);
    QCOMPARE(said, name);
}

void TestAccessibility::creditItemsNamedByLevel()
{
    for (ControlId id : {ControlId::CreditFrom, ControlId::CreditTo}) {
        QAccessibleInterface *combo = QAccessible::queryAccessibleInterface(control(id));
        QAccessibleInterface *list = childWithRole(combo, QAccessible::List);
        QVERIFY2(list, qPrintable(QString::number(ToInt(id))));
        QStringList names;
        for (int i = 0; i < list->childCount(); ++i)
            names << list->child(i)->text(QAccessible::Name);
        QCOMPARE(names, creditLevels());
        // The items themselves show only their picture.
        QVERIFY(m_w->dlg->control<QComboBox>(id)->itemText(7).isEmpty());
    }
    // The selected level is what the list says, and what the search sends.
    auto *from = m_w->dlg->control<QComboBox>(ControlId::CreditFrom);
    from->setCurrentIndex(7);
    QCOMPARE(from->itemData(from->currentIndex(), Qt::AccessibleTextRole).toString(), zh(u"3钻"));
    from->setCurrentIndex(0);
}

void TestAccessibility::keepOnlyFirstTab()
{
    while (m_w->tabs().count() > 1)
        m_w->tabs().CloseBrowserTab(m_w->tabs().count() - 1);
}

void TestAccessibility::tabStripAsPageTabList()
{
    keepOnlyFirstTab();
    const QString longCaption = zh(u"一个很长的标签标题，长得画不下，屏幕阅读器仍然读出全部");
    QVERIFY(openTab(*m_w, zh(u"乙")));
    QVERIFY(openTab(*m_w, longCaption));
    CWebTabCtrl *strip = this->strip();
    QVERIFY(strip->displayedCaption(2) != longCaption);
    const QPoint origin = strip->mapToGlobal(QPoint(0, 0));

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(strip);
    QCOMPARE(list->role(), QAccessible::PageTabList);
    const QStringList captions = {strip->tabText(0), zh(u"乙"), longCaption};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *tab = list->child(i);
        QVERIFY(tab);
        QCOMPARE(tab->role(), QAccessible::PageTab);
        QCOMPARE(tab->text(QAccessible::Name), captions[i]);
        QCOMPARE(tab->parent(), list);
        QCOMPARE(list->indexOfChild(tab), i);
        QCOMPARE(bool(tab->state().selected), i == 2);
        QCOMPARE(tab->rect(), strip->itemRect(i).toQRect().translated(origin));
        // Only the current tab has its close box.
        QCOMPARE(tab->childCount(), i == 2 ? 1 : 0);
    }
    // After the tabs, the strip's scroll arrows.
    QCOMPARE(list->childCount(), 3 + 2);
    QCOMPARE(list->child(3)->role(), QAccessible::PushButton);

    QAccessibleInterface *closeBox = list->child(2)->child(0);
    QCOMPARE(closeBox->role(), QAccessible::PushButton);
    QCOMPARE(closeBox->text(QAccessible::Name), zh(u"关闭标签"));
    QCOMPARE(closeBox->parent(), list->child(2));
    QCOMPARE(closeBox->rect(), CloseBox(strip->itemRect(2)).toQRect().translated(origin));
    QVERIFY(!closeBox->state().disabled);

    // Pressing a tab makes it current as a click does: its browser shows, the other hides.
    CExplorer *last = m_w->current();
    list->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(strip->currentIndex(), 0);
    QVERIFY(m_w->current()->isVisible());
    QVERIFY(!last->isVisible());
    QVERIFY(list->child(0)->state().selected);
    QCOMPARE(list->child(2)->childCount(), 0);

    // Pressing the close box closes the current tab.
    list->child(0)->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(strip->count(), 2);
    QCOMPARE(list->childCount(), 2 + 2);
    QCOMPARE(list->child(0)->text(QAccessible::Name), zh(u"乙"));
    QVERIFY(list->child(0)->state().selected);

    // The last tab's close box is there but closes nothing.
    keepOnlyFirstTab();
    QAccessibleInterface *lastBox = list->child(0)->child(0);
    QVERIFY(lastBox->state().disabled);
    lastBox->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(strip->count(), 1);
}

void TestAccessibility::tabKeys_data()
{
    QTest::addColumn<ControlId>("focusId");
    // None: the current tab's browser page.
    QTest::newRow("focus in the browser page") << ControlId::None;
    QTest::newRow("focus in the keyword edit") << ControlId::Keyword;
    QTest::newRow("focus in the category tree") << ControlId::TaobaoTree;
}

void TestAccessibility::tabKeys()
{
    QFETCH(ControlId, focusId);
    keepOnlyFirstTab();
    QVERIFY(openTab(*m_w, zh(u"甲")));
    QVERIFY(openTab(*m_w, zh(u"乙")));
    const QString first = strip()->tabText(0);
    struct Step
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList captionsAfter;
        int currentAfter;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const QStringList all = {first, zh(u"甲"), zh(u"乙")};
    const Step steps[] = {
        {Qt::Key_Tab, ctrl, all, 0}, // round the end
        {Qt::Key_Tab, ctrl, all, 1},
        {Qt::Key_Backtab, ctrlShift, all, 0},
        {Qt::Key_Backtab, ctrlShift, all, 2}, // round the start
        {Qt::Key_W, ctrl, {first, zh(u"甲")}, 1},
        {Qt::Key_W, ctrl, {first}, 0},
        {Qt::Key_W, ctrl, {first}, 0}, // the last tab stays
    };
    QWindow *window = m_w->dlg->windowHandle();
    // The focus stays where it is, or in the page of the current tab when it was in a page.
    auto focusTarget = [&]() -> QWidget * {
        return focusId == ControlId::None ? static_cast<QWidget *>(m_w->current()) : control(focusId);
    };
    focusTarget()->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(focusedControl(), focusTarget());
    int n = 0;
    for (const Step &step : steps) {
        const QByteArray where = "step " + QByteArray::number(n++);
        QTest::keyClick(window, step.key, step.modifiers);
        QStringList captions;
        for (int i = 0; i < strip()->count(); ++i)
            captions << strip()->tabText(i);
        QVERIFY2(captions == step.captionsAfter, where.constData());
        QVERIFY2(strip()->currentIndex() == step.currentAfter, where.constData());
        // The window handled the change: the current tab's browser alone is shown.
        for (int i = 0; i < m_w->tabs().count(); ++i)
            QVERIFY2(m_w->tabs().tabAt(i)->view()->isVisible() == (i == step.currentAfter), where.constData());
        QVERIFY2(QTest::qWaitFor([&] { return focusedControl() == focusTarget(); }, 5000), where.constData());
    }
}

void TestAccessibility::tabFollowsTemplateOrder()
{
    keepOnlyFirstTab();
    // The template's order; a control that is hidden, disabled or takes no focus is passed over.
    const ControlId order[]
        = {ControlId::TaobaoTree,  ControlId::PaipaiTree,     ControlId::MarketTabs,   ControlId::TaobaoSearch,
           ControlId::VendorLink,  ControlId::FirstPage,      ControlId::PrevPage,     ControlId::PageList,
           ControlId::NextPage,    ControlId::LastPage,       ControlId::Keyword,      ControlId::Location,
           ControlId::SortOrder,   ControlId::AutoSend,       ControlId::Guarantee,    ControlId::CreditFrom,
           ControlId::CreditTo,    ControlId::LowPrice,       ControlId::HighPrice,    ControlId::Mall,
           ControlId::CashCoupon,  ControlId::CashOnDelivery, ControlId::RealDescribe, ControlId::SevenDaysReturn,
           ControlId::VipCard,     ControlId::Overseas,       ControlId::VersionLabel, ControlId::Update,
           ControlId::BrowserTabs, ControlId::PaipaiSearch};
    QList<QWidget *> expected;
    for (ControlId id : order) {
        QWidget *w = control(id);
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            expected << w;
    }
    QVERIFY(expected.size() > 15);
    // The vendor link is a link to the keyboard too, in its place after the search button.
    QCOMPARE(expected.indexOf(control(ControlId::VendorLink)), expected.indexOf(control(ControlId::TaobaoSearch)) + 1);
    QWindow *window = m_w->dlg->windowHandle();
    expected.first()->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(focusedControl(), expected.first());
    QList<QWidget *> visited = {focusedControl()};
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        visited << focusedControl();
    }
    QCOMPARE(visited, expected);
    // After the last control comes the page of the current tab.
    QTest::keyClick(window, Qt::Key_Tab);
    QTRY_COMPARE(focusedControl(), static_cast<QWidget *>(m_w->current()));
    // Shift+Tab goes back the same way.
    control(ControlId::Keyword)->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(focusedControl(), control(ControlId::Keyword));
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusedControl(), expected[expected.indexOf(control(ControlId::Keyword)) - 1]);
}

void TestAccessibility::enterPressesFocusedButton()
{
    keepOnlyFirstTab();
    ListingTab *first = m_w->currentTab();
    QCOMPARE(first->pageState().page, 1);
    QWidget *next = control(ControlId::NextPage);
    QTRY_VERIFY(next->isEnabled());
    QWindow *window = m_w->dlg->windowHandle();

    // On the focused next-page button, Enter turns the page and searches nothing.
    next->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(focusedControl(), next);
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_COMPARE(first->pageState().page, 2);
    QCOMPARE(m_w->tabs().count(), 1);

    // Anywhere else Enter presses the search button, which opens a tab.
    control(ControlId::Keyword)->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(focusedControl(), control(ControlId::Keyword));
    QTest::keyClick(window, Qt::Key_Return);
    QCOMPARE(m_w->tabs().count(), 2);
    keepOnlyFirstTab();
}

int main(int argc, char **argv)
{
    // Keys go to the focus of the active window. On a display shared with other tests' windows
    // the activation can be taken away at any moment; the offscreen platform's is this
    // process's alone.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // With a display at hand that platform would open it for GL, which nothing here draws with
    // (and whose connection is never freed, which the leak check reports).
    qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    return RunWindowTest<TestAccessibility>(argc, argv);
}

#include "tst_accessibility.moc"
