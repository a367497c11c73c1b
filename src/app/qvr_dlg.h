// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>

#include "listings/result_page.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class QComboBox;
class QMenu;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

class CExplorer;
class CLabelLink;
class CMyTreeCtrl;
class CWebTabCtrl;
class ServerSettings;
class WorkerHub;
struct CategoryRequest;
struct PaipaiRequest;

// Number of browser slots; slot s has browser id 8000 + s and progress bar id 9000 + s.
constexpr int kBrowserSlots = 99;

// The main window. Every handler of every subsystem is a member; each subsystem defines its
// own handlers in its own folder (categories/, browser/, listings/, update/, app/).
class CQVRDlg : public QDialog
{
    Q_OBJECT
public:
    // Settings and hub are owned by the caller and outlive the window.
    CQVRDlg(ServerSettings &settings, WorkerHub &hub, QWidget *parent = nullptr);
    ~CQVRDlg() override;

    // Builds the controls and prepares the window in its fixed order. Called once by the
    // constructor; worker results are only ever handled after it has returned.
    bool OnInitDialog();

    // A control of the window by its id (nullptr when there is none).
    QWidget *control(int id) const { return m_controls.value(id); }
    template<typename T>
    T *control(int id) const { return qobject_cast<T *>(m_controls.value(id)); }

    ServerSettings &settings() const { return m_settings; }
    WorkerHub &hub() const { return m_hub; }

    // --- worker results (delivered on the window thread while the worker waits) ---
    void OnVersionResult(int status);
    // request and buffer are null when the fetch failed.
    void OnCategoryResult(std::unique_ptr<CategoryRequest> request, std::unique_ptr<QByteArray> buffer);

    // --- application shell (app/) ---
    void OnSysCommand(int id);
    // The window's own menu (right-click on free window background).
    std::unique_ptr<QMenu> CreateWindowMenu();
    void OnDestroy();
    void ShowAboutBox();

    // --- version check and update (update/) ---
    void StartVersionCheck();
    void OnBnClickedUpdate();
    void StartStartupCleanup();
    void SetVersionLabel(const QString &text);

    // --- category trees (categories/) ---
    // The start-up continuation: root item "所有商品", the first listing tab, the top-level request.
    void LoadTaobaoTopLevel();
    void StartCategoryRequest(CMyTreeCtrl *tree, QTreeWidgetItem *parentItem, const QString &path, const QString &statusText);
    void OnNMClickTaobaoTree(QTreeWidgetItem *item, bool onExpandButton);
    void OnNMClickPaipaiTree(QTreeWidgetItem *item, bool onExpandButton);
    void OnTcnSelchangeMarketTab();
    void ShowMarketplace();
    // Brings the tree and category of a listing back into view (the tab strip calls it).
    void ShowListingOrigin(CMyTreeCtrl *tree, QTreeWidgetItem *treeItem);

    // --- searches and listings (listings/) ---
    void OnBnClickedTaobaoSearch();
    void OnBnClickedPaipaiSearch();
    void OpenPaipaiListingTab(const QString &caption, QTreeWidgetItem *item);
    void StartPaipaiFetch(int slot, const QString &query);
    void OnBnClickedFirstPage();
    void OnBnClickedPrevPage();
    void OnBnClickedNextPage();
    void OnBnClickedLastPage();
    void OnCbnSelchangePageCombo();
    void OnCbnSelchangeSortCombo();
    void GoToPage(int target);
    void RefreshPager(int slot);
    void OnListingTitle(int slot, const QString &title);

    // --- listings state ---
    // The addresses inside Paipai result pages (the build's, unless a test points them elsewhere).
    ResultPageSettings m_resultPageSettings = ResultPageSettings::fromBuild();
    // A control's text as the user sees it (edits and combo boxes), and a list's selection (-1: none).
    QString ControlText(int id) const;
    int ControlSelection(int id) const;
    // No script runs in the slot's result pages.
    void LockResultPageScripts(int slot);
    // A Paipai result page its worker made, for the tab the request was made for.
    void OnPaipaiPage(std::unique_ptr<QByteArray> page, std::unique_ptr<PaipaiRequest> request);
    // Worker results arrive together (a worker hands over while the window handles the others),
    // and writing a page is the engine's navigation on this thread: each result is handled in a
    // turn of the event loop of its own, in the order they came, never all in one.
    void QueueResultStep(std::function<void()> step);
    void RunNextResultStep();
    std::deque<std::function<void()>> m_pendingResultSteps;
    bool m_resultTurnAsked = false;
    // --- end of listings state ---

    // --- browser host and tab strip (browser/) ---
    void OpenListingTab(const QString &url, const QString &caption, QTreeWidgetItem *treeItem, CMyTreeCtrl *tree);
    // Returns the slot, or -1 when no slot is free (nothing opened).
    int OpenBlankListingTab(const QString &query, const QString &caption, QTreeWidgetItem *treeItem, CMyTreeCtrl *tree,
                            bool withLoadingPage);
    void NavigateListing(int slot, const QString &url);
    void StopBrowser(int slot);
    QString GetBrowserUrl(int slot) const;
    void WriteHtmlToBrowser(int slot, const QByteArray &html);
    void OnProgressChange(int slot, int progress, int progressMax);
    void OnTitleChange(int slot, const QString &title);
    void ShowCurrentBrowser(bool show);
    void ActivateCurrentTab();
    void SelectBrowserTab(int index);
    void CloseBrowserTab(int index);
    void OnTcnSelchangingBrowserTab();
    void OnTcnSelchangeBrowserTab();
    // Serial number of the opening that made the slot's current tab (0: slot free); a late
    // result compares it to find out whether its tab is still there.
    std::uint64_t slotSerial(int slot) const { return m_slotSerial[static_cast<size_t>(slot)]; }

    // --- browser host state ---
    // The lowest free slot, or -1 when all are in use.
    int FindFreeSlot() const;
    // The browser of the current tab, or nullptr.
    CExplorer *CurrentExplorer() const;
    // The tab strip's mouse rules, seen before any control of this window gets the event;
    // true drops the event.
    bool PreTranslateBrowserInput(QObject *watched, QEvent *event);
    // Makes the browser, progress bar and tab of a new listing in a free slot (-1: none free,
    // the title says so and nothing changes).
    int OpenBrowserSlot(const QString &caption, int picture, QTreeWidgetItem *treeItem, CMyTreeCtrl *tree,
                        const QString &url);
    QObject *m_browserInputRules = nullptr;
    // --- end of browser host state ---

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void createControls();
    void bindHandlers();

    ServerSettings &m_settings;
    WorkerHub &m_hub;
    QHash<int, QWidget *> m_controls;
    bool m_destroyed = false;

public:
    // Window state; only ever touched on the window thread.
    QIcon m_hIcon;
    CMyTreeCtrl *m_treeTaobao = nullptr;
    CMyTreeCtrl *m_treePaipai = nullptr;
    CLabelLink *m_linkVendor = nullptr;
    QComboBox *m_comboPage = nullptr;
    QComboBox *m_comboCreditFrom = nullptr;
    QList<QIcon> m_imgCredit;
    QList<QIcon> m_imgTree;
    QList<QIcon> m_imgTabs;
    CWebTabCtrl *m_tabBrowser = nullptr;
    QTabBar *m_tabMarket = nullptr;
    std::array<CExplorer *, kBrowserSlots> m_browsers{};
    std::array<QProgressBar *, kBrowserSlots> m_progress{};
    std::array<std::int32_t, kBrowserSlots> currentPage{};
    std::array<std::int32_t, kBrowserSlots> pageCount{};
    std::int32_t m_closeBoxPressed = 0;
    std::int32_t m_paipaiRootRequested = 0;

    // Serial numbers of tab openings, per slot (see slotSerial).
    std::array<std::uint64_t, kBrowserSlots> m_slotSerial{};
    std::uint64_t m_nextSerial = 1;
    // An update download runs: a second press of the update button starts nothing.
    bool m_updateRunning = false;
};
