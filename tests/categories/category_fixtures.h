// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

// The fixtures of the category tests: the category panel alone with the parts a label click
// reaches, and the main window for what the window itself does with the panel, both on the
// category scripts of the scripted vendor; the status texts and the points of a tree's rows.
#include "app/control_catalog.h"
#include "app/pictures.h"
#include "app/qvr_dlg.h"
#include "browser/browser_setup.h"
#include "browser/explorer.h"
#include "browser/listing_tabs.h"
#include "browser/tab_strip.h"
#include "categories/category_item.h"
#include "categories/category_panel.h"
#include "categories/my_tree_ctrl.h"
#include "category_scripts.h"
#include "listings/listing_actions.h"
#include "net/result_turns.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"

#include <QTabBar>
#include <QTest>

#include <functional>
#include <memory>

namespace categorytest {
using Cat = CategoryScripts::Category;

inline QString product()
{
    return QString::fromUtf16(u"Quelvar网购助手");
}
inline QString topStatus()
{
    return QString::fromUtf16(u"正在读取类目数据,请稍候...");
}
inline QString clickStatus()
{
    return QString::fromUtf16(u"正在读取类目数据，请稍候...");
}
inline QString failure()
{
    return QString::fromUtf16(u"数据读取失败，请重试");
}

// A title no handler writes: while it stays, no request was started and no answer handled.
inline QString idle()
{
    return QStringLiteral("idle");
}

inline QImage iconImage(const QIcon &icon)
{
    return icon.isNull() ? QImage() : icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

inline QStringList childTexts(QTreeWidget *tree, QTreeWidgetItem *parent)
{
    QStringList out;
    const int n = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i)
        out << (parent ? parent->child(i) : tree->topLevelItem(i))->text(0);
    return out;
}

// The centre of an item's expand button and of its label, in viewport coordinates.
inline QPoint buttonPoint(QTreeWidget *tree, QTreeWidgetItem *item)
{
    const QRect r = tree->visualItemRect(item);
    return QPoint(r.left() - tree->indentation() / 2, r.center().y());
}
inline QPoint labelPoint(QTreeWidget *tree, QTreeWidgetItem *item)
{
    const QRect r = tree->visualItemRect(item);
    return QPoint(r.left() + 30, r.center().y());
}

// The targets of the requests for a Taobao category's children.
inline QString childRequests(const char *cid)
{
    return QStringLiteral("/taobao/tb_itemcats\\.php\\?parent_cid=%1&timestamp=\\d+").arg(QLatin1String(cid));
}

// How much of an item's expand button is drawn: the pixels of the cell left of the item that
// stand out from the row's own background there.
inline int buttonInk(CMyTreeCtrl *tree, QTreeWidgetItem *item)
{
    const QImage image = tree->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = image.devicePixelRatio();
    const QRect r = tree->visualItemRect(item).translated(tree->viewport()->pos());
    const QRect cell(r.left() - tree->indentation(), r.top(), tree->indentation(), r.height());
    const QColor back = image.pixelColor(QPointF(QPointF(cell.left() + 1, cell.top() + 1) * dpr).toPoint());
    int ink = 0;
    for (int y = int(cell.top() * dpr); y < int((cell.bottom() + 1) * dpr); ++y) {
        for (int x = int(cell.left() * dpr); x < int((cell.right() + 1) * dpr); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - back.red()) + std::abs(c.green() - back.green())
                + std::abs(c.blue() - back.blue());
            ink += d > 120 ? 1 : 0;
        }
    }
    return ink;
}

// A category picture as the program's strip has it.
inline QImage categoryPicture(int index)
{
    static const QList<QIcon> pictures = CutPictureStrip(QStringLiteral(":/res/categories.png"), 16, 16);
    return pictures.value(index).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The main window on a scripted vendor server, with the top-level Taobao categories loaded.
struct Window
{
    Window() = default;
    explicit Window(const std::function<void(CategoryScripts &)> &script) { script(server); }
    // The window before the version answer has been handled.
    void create()
    {
        settings = std::make_unique<ServerSettings>(server.host(), server.host(), server.host());
        dlg = std::make_unique<CQVRDlg>(*settings, hub);
    }
    // The window shown, with the top level of the Taobao tree answered.
    bool open()
    {
        create();
        dlg->show();
        if (!QTest::qWaitForWindowExposed(dlg.get()))
            return false;
        return QTest::qWaitFor([this] { return dlg->windowTitle() == product() || dlg->windowTitle() == failure(); });
    }
    ~Window()
    {
        dlg.reset();
        hub.shutdown();
    }
    void clickMarketTab(int index)
    {
        QTabBar *marketTabs = dlg->categories().marketTabs();
        QTest::mouseClick(marketTabs, Qt::LeftButton, {}, marketTabs->tabRect(index).center());
    }
    CategoryScripts server;
    std::unique_ptr<ServerSettings> settings;
    WorkerHub hub;
    std::unique_ptr<CQVRDlg> dlg;
    CMyTreeCtrl *tree(Marketplace market) const { return dlg->categories().tree(market); }
    CategoryPanel &panel() const { return dlg->categories(); }
    QString title() const { return dlg->windowTitle(); }
    void setTitle(const QString &title) { dlg->setWindowTitle(title); }
};

// The category panel alone on a window of the main window's size, its trees and tabs where the
// main window has them, with the listing tabs and actions a label click reaches, on a scripted
// vendor server. Its status texts are the window's title, as in the main window.
struct Panel
{
    explicit Panel(const std::function<void(CategoryScripts &)> &script)
    {
        script(server);
        settings = std::make_unique<ServerSettings>(server.host(), server.host(), server.host());
    }
    // Shown, with the top level of the Taobao tree asked for and answered.
    bool open()
    {
        host = std::make_unique<QWidget>();
        host->setFixedSize(MainWindowClientSize());
        auto place = [this](QWidget *w, ControlId id) {
            const ControlSpec *c = FindControlSpec(id);
            w->setGeometry(DialogUnitsToPixels(c->x, c->y, c->width, c->height));
            w->setVisible(c->visible);
        };
        auto *taobao = new CMyTreeCtrl(host.get());
        auto *paipai = new CMyTreeCtrl(host.get());
        auto *market = new QTabBar(host.get());
        auto *strip = new CWebTabCtrl(host.get());
        place(taobao, ControlId::TaobaoTree);
        place(paipai, ControlId::PaipaiTree);
        place(market, ControlId::MarketTabs);
        place(strip, ControlId::BrowserTabs);
        market->lower();
        strip->lower();
        taobao->setImages(CutPictureStrip(QStringLiteral(":/res/categories.png"), 16, 16));
        categories = std::make_unique<CategoryPanel>(taobao, paipai, market, *settings, hub, turns);
        listingTabs = std::make_unique<ListingTabs>(strip, host.get());
        listings = std::make_unique<ListingActions>(*listingTabs, *categories, *settings, hub, turns);
        QObject::connect(categories.get(), &CategoryPanel::statusText, host.get(), &QWidget::setWindowTitle);
        QObject::connect(categories.get(), &CategoryPanel::listingRequested, listings.get(),
                         &ListingActions::showCategoryListing);
        QObject::connect(taobao, &CMyTreeCtrl::nmClick, categories.get(), &CategoryPanel::OnNMClickTaobaoTree);
        QObject::connect(paipai, &CMyTreeCtrl::nmClick, categories.get(), &CategoryPanel::OnNMClickPaipaiTree);
        categories->addMarketplaceTabs();
        QObject::connect(market, &QTabBar::currentChanged, categories.get(), &CategoryPanel::OnTcnSelchangeMarketTab);
        host->show();
        if (!QTest::qWaitForWindowExposed(host.get()))
            return false;
        listings->openTopLevelListing(categories->insertRootItem(Marketplace::Taobao));
        categories->requestTopLevel(Marketplace::Taobao);
        return QTest::qWaitFor([this] { return title() == product() || title() == failure(); });
    }
    ~Panel()
    {
        listings.reset();
        listingTabs.reset();
        categories.reset();
        host.reset();
        hub.shutdown();
    }
    void clickMarketTab(int index)
    {
        QTabBar *marketTabs = categories->marketTabs();
        QTest::mouseClick(marketTabs, Qt::LeftButton, {}, marketTabs->tabRect(index).center());
    }
    CMyTreeCtrl *tree(Marketplace market) const { return categories->tree(market); }
    CategoryPanel &panel() const { return *categories; }
    ListingTabs &tabs() const { return *listingTabs; }
    QString title() const { return host->windowTitle(); }
    void setTitle(const QString &title) { host->setWindowTitle(title); }

    CategoryScripts server;
    std::unique_ptr<ServerSettings> settings;
    WorkerHub hub;
    ResultTurns turns;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<CategoryPanel> categories;
    std::unique_ptr<ListingTabs> listingTabs;
    std::unique_ptr<ListingActions> listings;
};

inline void standardCatalogue(CategoryScripts &s)
{
    s.setTaobao(QStringLiteral("0"),
                {{QStringLiteral("16"), true, QString::fromUtf16(u"女装/女士精品")},
                 {QStringLiteral("30"), false, QString::fromUtf16(u"男装")},
                 {QStringLiteral("777"), true, QString::fromUtf16(u"未知类目")}});
    s.setTaobao(QStringLiteral("16"),
                {{QStringLiteral("1623"), true, QString::fromUtf16(u"半身裙")},
                 {QStringLiteral("162104"), false, QString::fromUtf16(u"衬衫")}});
    s.setTaobao(QStringLiteral("1623"), {{QStringLiteral("162301"), false, QString::fromUtf16(u"长裙")}});
    s.setTaobao(QStringLiteral("777"), {{QStringLiteral("77701"), false, QString::fromUtf16(u"其他")}});
    s.setPaipai(QStringLiteral("0"),
                {{QStringLiteral("20000"), true, QString::fromUtf16(u"女装")},
                 {QStringLiteral("30000"), false, QString::fromUtf16(u"数码")}});
    s.setPaipai(QStringLiteral("20000"), {{QStringLiteral("20001"), false, QString::fromUtf16(u"连衣裙")}});
}

} // namespace categorytest
