// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/qvr_dlg.h"

#include "app/control_catalog.h"
#include "app/drop_down_combo.h"
#include "app/label_link.h"
#include "app/multi_line_button.h"
#include "app/pictures.h"
#include "browser/explorer.h"
#include "browser/web_tab_ctrl.h"
#include "build_settings.h"
#include "categories/my_tree_ctrl.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"
#include "skin/skin.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QWindowStateChangeEvent>

namespace {
constexpr int kAboutBoxCommand = 0x0010;
constexpr int kMinimizeCommand = 0xF020;
constexpr int kCloseCommand = 0xF060;
} // namespace

CQVRDlg::CQVRDlg(ServerSettings &settings, WorkerHub &hub, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_settings(settings)
    , m_hub(hub)
    , m_hIcon(MainIcon())
{
    setWindowTitle(QString::fromUtf16(u"Quelvar网购助手"));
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
        case ControlKind::Tree: {
            auto *tree = new CMyTreeCtrl(this);
            (entry.id == 1000 ? m_treeTaobao : m_treePaipai) = tree;
            w = tree;
            break;
        }
        case ControlKind::Tab:
            if (entry.id == 1040) {
                m_tabBrowser = new CWebTabCtrl(this);
                w = m_tabBrowser;
            } else {
                m_tabMarket = new QTabBar(this);
                m_tabMarket->setDrawBase(true);
                w = m_tabMarket;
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
            if (entry.id == 1005) {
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
            if (entry.id == 1008)
                m_comboPage = c;
            if (entry.id == 1021)
                m_comboCreditFrom = c;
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
        if (entry.id >= 0) {
            w->setObjectName(QString::number(entry.id));
            m_controls.insert(entry.id, w);
        }
    }
    // The tab controls lie under the trees and browsers that sit inside their page areas.
    m_tabMarket->lower();
    m_tabBrowser->lower();
}

bool CQVRDlg::OnInitDialog()
{
    // 1. The controls exist and the bindings are made.
    createControls();
    // 2. The window menu is built on demand (contextMenuEvent); the window has no maximise
    //    button and a fixed size.
    // 3. Window icon.
    setWindowIcon(m_hIcon);
    // 4.
    m_paipaiRootRequested = 0;
    // 5. The category icon map is a fixed table (categories/).
    // 6. Slot arrays start zeroed.
    m_browsers.fill(nullptr);
    m_progress.fill(nullptr);
    currentPage.fill(0);
    pageCount.fill(0);
    m_closeBoxPressed = 0;
    // 7.
    LoadSkin(this);
    // 8. Tab strip pictures and tab size.
    m_imgTabs = CutPictureStrip(QStringLiteral(":/res/tabs.png"), 16, 16, Qt::magenta);
    m_tabBrowser->setTabImages(m_imgTabs);
    // 9. Marketplace tabs.
    m_tabMarket->addTab(QString::fromUtf16(u"淘宝网"));
    m_tabMarket->addTab(QString::fromUtf16(u"拍拍网"));
    m_tabMarket->setCurrentIndex(0);
    // 10. Status texts, then the version worker.
    setWindowTitle(QString::fromUtf16(u"正在检查网络,请稍候..."));
    SetVersionLabel(QString::fromUtf16(u"当前版本V1.0.2，正在检查更新..."));
    StartVersionCheck();
    // 11. Category pictures for the Taobao tree; the Paipai tree has none.
    m_imgTree = CutPictureStrip(QStringLiteral(":/res/categories.png"), 16, 16);
    m_treeTaobao->setImages(m_imgTree);
    // 12.
    control<QComboBox>(1016)->addItems(LocationEntries());
    control<QComboBox>(1016)->setCurrentIndex(0);
    control<QComboBox>(1018)->addItems(SortOrderEntries());
    control<QComboBox>(1018)->setCurrentIndex(0);
    // 13.
    control<QLineEdit>(1025)->setMaxLength(9);
    control<QLineEdit>(1026)->setMaxLength(9);
    // 14-16. Credit pictures in both credit combos: the full range at start.
    m_imgCredit = CutPictureStrip(QStringLiteral(":/res/credit.png"), 88, 16);
    for (int id : {1021, 1022}) {
        auto *combo = control<QComboBox>(id);
        for (int i = 0; i < 20; ++i)
            combo->addItem(i < m_imgCredit.size() ? m_imgCredit[i] : QIcon(), QString());
    }
    control<QComboBox>(1021)->setCurrentIndex(0);
    control<QComboBox>(1022)->setCurrentIndex(19);
    // 17. Vendor link.
    m_linkVendor->SetTextColor(QColor(255, 0, 0));
    m_linkVendor->SetLink(true);
    m_linkVendor->SetTextBkColor(QColor(240, 240, 240));
    m_linkVendor->SetURL(QStringLiteral(QUELVAR_VENDOR_SITE_URL));
    bindHandlers();
    // Escape must never close the window, whichever child (a browser included) has the focus.
    qApp->installEventFilter(this);
    // 18.
    StartStartupCleanup();
    return true;
}

// The window's handler table, one connect per entry.
void CQVRDlg::bindHandlers()
{
    connect(m_treeTaobao, &CMyTreeCtrl::nmClick, this, &CQVRDlg::OnNMClickTaobaoTree);
    connect(control<QPushButton>(1006), &QPushButton::clicked, this, &CQVRDlg::OnBnClickedFirstPage);
    connect(control<QPushButton>(1007), &QPushButton::clicked, this, &CQVRDlg::OnBnClickedPrevPage);
    connect(control<QPushButton>(1009), &QPushButton::clicked, this, &CQVRDlg::OnBnClickedNextPage);
    connect(control<QPushButton>(1010), &QPushButton::clicked, this, &CQVRDlg::OnBnClickedLastPage);
    connect(m_comboPage, &QComboBox::activated, this, &CQVRDlg::OnCbnSelchangePageCombo);
    // Every change of the current marketplace, by click, key or wheel, runs the switch.
    connect(m_tabMarket, &QTabBar::currentChanged, this, &CQVRDlg::OnTcnSelchangeMarketTab);
    connect(control<QPushButton>(1038), &QPushButton::clicked, this, &CQVRDlg::OnBnClickedUpdate);
    connect(m_tabBrowser, &CWebTabCtrl::selChange, this, &CQVRDlg::OnTcnSelchangeBrowserTab);
    connect(m_tabBrowser, &CWebTabCtrl::selChanging, this, &CQVRDlg::OnTcnSelchangingBrowserTab);
    connect(m_treePaipai, &CMyTreeCtrl::nmClick, this, &CQVRDlg::OnNMClickPaipaiTree);
    connect(control<QPushButton>(1004), &QPushButton::clicked, this, &CQVRDlg::OnBnClickedPaipaiSearch);
    connect(control<QPushButton>(1003), &QPushButton::clicked, this, &CQVRDlg::OnBnClickedTaobaoSearch);
    connect(control<QComboBox>(1018), &QComboBox::activated, this, &CQVRDlg::OnCbnSelchangeSortCombo);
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
        for (int id : {1003, 1004}) {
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

void CQVRDlg::OnSysCommand(int id)
{
    switch (id & 0xFFF0) {
    case kAboutBoxCommand:
        ShowAboutBox();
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

void CQVRDlg::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
}

void CQVRDlg::paintEvent(QPaintEvent *event)
{
    // Minimised, the window manager shows the window icon; there is nothing of ours to paint.
    QDialog::paintEvent(event);
}

void CQVRDlg::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
}

void CQVRDlg::OnDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    qApp->removeEventFilter(this);
    // Category nodes are owned by their tree items and go with the trees. The browsers and
    // progress bars of the tabs go now, before the controls they sit on.
    for (int i = 0; i < m_tabBrowser->count(); ++i) {
        CExplorer *browser = m_tabBrowser->explorerAt(i);
        if (!browser)
            continue;
        const int s = browser->slot;
        if (s >= 0 && s < kBrowserSlots) {
            delete m_progress[static_cast<size_t>(s)];
            m_progress[static_cast<size_t>(s)] = nullptr;
            m_browsers[static_cast<size_t>(s)] = nullptr;
            m_slotSerial[static_cast<size_t>(s)] = 0;
        }
        m_tabBrowser->setTabData(i, QVariant());
        delete browser;
    }
}
