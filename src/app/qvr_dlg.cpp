// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/qvr_dlg.h"

#include "app/control_catalog.h"
#include "app/drop_down_combo.h"
#include "app/label_link.h"
#include "app/multi_line_button.h"
#include "app/pictures.h"
#include "app/window_accessibility.h"
#include "app/window_keys.h"
#include "browser/listing_tabs.h"
#include "browser/explorer.h"
#include "browser/listing_tab.h"
#include "browser/tab_strip.h"
#include "browser/tab_strip_keys.h"
#include "build_settings.h"
#include "categories/category_panel.h"
#include "categories/my_tree_ctrl.h"
#include "listings/listing_actions.h"
#include "net/result_turns.h"
#include "skin/skin.h"
#include "text/window_titles.h"
#include "update/update_jobs.h"
#include "update/update_paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>

namespace {
constexpr int kAboutBoxCommand = 0x0010;
constexpr int kMinimizeCommand = 0xF020;
constexpr int kCloseCommand = 0xF060;
} // namespace

CQVRDlg::CQVRDlg(ServerSettings &settings, WorkerHub &hub, QWidget *parent)
    : QDialog(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_settings(settings)
    , m_hub(hub)
{
    setWindowTitle(ProductTitle());
    setFixedSize(MainWindowClientSize());
    OnInitDialog();
}

CQVRDlg::~CQVRDlg()
{
    OnDestroy();
}

void CQVRDlg::createControls()
{
    for (const ControlSpec &entry : MainWindowControls()) {
        QWidget *w = nullptr;
        const QString text = QString::fromUtf16(entry.text);
        switch (entry.kind) {
        case ControlKind::Tree:
            w = new CMyTreeCtrl(this);
            break;
        case ControlKind::Tab:
            if (entry.id == ControlId::BrowserTabs) {
                w = new CWebTabCtrl(this);
            } else {
                auto *tabs = new QTabBar(this);
                tabs->setDrawBase(true);
                w = tabs;
            }
            break;
        case ControlKind::PushButton: {
            auto *b = (entry.flags & MultiLine) ? new MultiLineButton(text, this) : new QPushButton(text, this);
            b->setAutoDefault(false); // Enter is routed to the visible search button below
            b->setFlat(entry.flags & FlatButton);
            w = b;
            break;
        }
        case ControlKind::Static:
            if (entry.id == ControlId::VendorLink) {
                m_linkVendor = new CLabelLink(this);
                m_linkVendor->setText(QStringLiteral(QUELVAR_VENDOR_SITE_URL));
                w = m_linkVendor;
            } else {
                auto *l = new QLabel(text, this);
                l->setTextFormat(Qt::PlainText);
                w = l;
            }
            break;
        case ControlKind::Combo:
        case ControlKind::ComboEx: {
            auto *c = new DropDownCombo(entry.flags & DropDownEdit, this);
            if (entry.kind == ControlKind::ComboEx)
                c->setIconSize(QSize(88, 16));
            w = c;
            break;
        }
        case ControlKind::CheckBox:
            w = new QCheckBox(text, this);
            break;
        case ControlKind::Edit:
            w = new QLineEdit(this);
            break;
        }
        // Combo boxes drop their list down; the template height is the list's, not the box's.
        QRect r = DialogUnitsToPixels(entry.x, entry.y, entry.width, entry.height);
        if (entry.kind == ControlKind::Combo || entry.kind == ControlKind::ComboEx)
            r.setHeight(DialogUnitsToPixels(0, 0, 0, 14).height());
        w->setGeometry(r);
        w->setVisible(entry.visible);
        if (entry.id != ControlId::None) {
            w->setObjectName(QString::number(ToInt(entry.id)));
            m_controls.insert(ToInt(entry.id), w);
        }
    }
    // The tab controls lie under the trees and browsers that sit inside their page areas.
    control(ControlId::MarketTabs)->lower();
    control(ControlId::BrowserTabs)->lower();
}

void CQVRDlg::createParts()
{
    m_turns = std::make_unique<ResultTurns>();
    m_categories = std::make_unique<CategoryPanel>(
        control<CMyTreeCtrl>(ControlId::TaobaoTree), control<CMyTreeCtrl>(ControlId::PaipaiTree),
        control<QTabBar>(ControlId::MarketTabs), m_settings, m_hub, *m_turns);
    m_listingTabs = std::make_unique<ListingTabs>(control<CWebTabCtrl>(ControlId::BrowserTabs), this);
    m_listings = std::make_unique<ListingActions>(*m_listingTabs, *m_categories, m_settings, m_hub, *m_turns);
}

void CQVRDlg::prepareControls()
{
    // The location and sort lists, at their first entries.
    auto *location = control<QComboBox>(ControlId::Location);
    location->addItems(LocationEntries());
    location->setCurrentIndex(0);
    auto *sort = control<QComboBox>(ControlId::SortOrder);
    sort->addItems(SortOrderEntries());
    sort->setCurrentIndex(0);
    // Prices of at most nine digits.
    control<QLineEdit>(ControlId::LowPrice)->setMaxLength(9);
    control<QLineEdit>(ControlId::HighPrice)->setMaxLength(9);
    // Credit pictures in both credit combos: the full range at start.
    const QList<QIcon> credit = CutPictureStrip(QStringLiteral(":/res/credit.png"), 88, 16);
    for (ControlId id : {ControlId::CreditFrom, ControlId::CreditTo}) {
        auto *combo = control<QComboBox>(id);
        for (int i = 0; i < 20; ++i)
            combo->addItem(i < credit.size() ? credit[i] : QIcon(), QString());
    }
    control<QComboBox>(ControlId::CreditFrom)->setCurrentIndex(0);
    control<QComboBox>(ControlId::CreditTo)->setCurrentIndex(19);
    // The vendor link.
    m_linkVendor->SetTextColor(QColor(255, 0, 0));
    m_linkVendor->SetLink(true);
    m_linkVendor->SetTextBkColor(QColor(240, 240, 240));
    m_linkVendor->SetURL(QStringLiteral(QUELVAR_VENDOR_SITE_URL));
}

bool CQVRDlg::OnInitDialog()
{
    // The controls and the parts that own the window's state. The window menu is built on demand
    // (contextMenuEvent); the window has no maximise button and a fixed size.
    createControls();
    createParts();
    setWindowIcon(MainIcon());
    LoadSkin(this);
    control<CWebTabCtrl>(ControlId::BrowserTabs)
        ->setTabImages(CutPictureStrip(QStringLiteral(":/res/tabs.png"), 16, 16, Qt::magenta));
    m_categories->addMarketplaceTabs();
    // Status texts, then the version worker, whose answer goes on with the start-up.
    setWindowTitle(QString::fromUtf16(u"正在检查网络,请稍候..."));
    setVersionLabel(QString::fromUtf16(u"当前版本V1.0.2，正在检查更新..."));
    startVersionCheck();
    // Category pictures for the Taobao tree; the Paipai tree has none.
    control<CMyTreeCtrl>(ControlId::TaobaoTree)
        ->setImages(CutPictureStrip(QStringLiteral(":/res/categories.png"), 16, 16));
    prepareControls();
    bindHandlers();
    // Keyboard and screen-reader access.
    const auto byId = [this](ControlId id) { return control(id); };
    NameWindowControls(byId);
    ApplyTemplateTabOrder(byId);
    const TabStripActions tabActions {[this](int i) {
                                          if (m_listingTabs)
                                              m_listingTabs->SelectBrowserTab(i);
                                      },
                                      [this](int i) {
                                          if (m_listingTabs)
                                              m_listingTabs->CloseBrowserTab(i);
                                      },
                                      [this]() -> QWidget * {
                                          return m_listingTabs && m_listingTabs->current()
                                              ? m_listingTabs->current()->view()
                                              : nullptr;
                                      }};
    ExposeTabStrip(m_listingTabs->strip(), tabActions);
    BindTabStripKeys(this, m_listingTabs->strip(), tabActions);
    PressFocusedButtonOnEnter(byId);
    // Escape must never close the window, whichever child (a browser included) has the focus.
    qApp->installEventFilter(this);
    StartStartupCleanup(m_hub, RunningProgramPath());
    return true;
}

bool CQVRDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Escape is dropped before any control of this window sees it, browsers included. Drop-down
    // lists and other dialogs are windows of their own and still close on it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CQVRDlg::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept(); // dropped: Escape never closes the window
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Both search buttons are default buttons; only the one shown can be pressed.
        for (ControlId id : {ControlId::TaobaoSearch, ControlId::PaipaiSearch}) {
            auto *b = control<QPushButton>(id);
            if (b && b->isVisible()) {
                if (b->isEnabled())
                    b->click();
                break;
            }
        }
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CQVRDlg::contextMenuEvent(QContextMenuEvent *event)
{
    // Only free window background opens the window's menu; controls have their own.
    if (childAt(event->pos()) != nullptr)
        return;
    CreateWindowMenu()->exec(event->globalPos());
}

std::unique_ptr<QMenu> CQVRDlg::CreateWindowMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(QString::fromUtf16(u"关于(&A)"), this, [this] { OnSysCommand(kAboutBoxCommand); });
    menu->addSeparator();
    menu->addAction(QString::fromUtf16(u"最小化(&N)"), this, [this] { OnSysCommand(kMinimizeCommand); });
    menu->addAction(QString::fromUtf16(u"关闭(&C)\tAlt+F4"), this, [this] { OnSysCommand(kCloseCommand); });
    return menu;
}

void CQVRDlg::runSystemCommand(int id)
{
    switch (id & 0xFFF0) {
    case kAboutBoxCommand:
        showAboutBox();
        break;
    case kMinimizeCommand:
        showMinimized();
        break;
    case kCloseCommand:
        close();
        break;
    default:
        break;
    }
}

void CQVRDlg::tearDown()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    qApp->removeEventFilter(this);
    // Category nodes are owned by their tree items and go with the trees. The tabs' browsers and
    // progress bars go now, before the controls they sit on; results still waiting are dropped.
    m_listings.reset();
    m_listingTabs.reset();
    m_categories.reset();
    m_turns.reset();
}
