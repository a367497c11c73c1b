// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "app/control_id.h"
#include "listings/marketplace.h"
#include "listings/pager.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QString>

#include <memory>

class CategoryPanel;
class CLabelLink;
class ListingActions;
class ListingTabs;
class QMenu;
class QTreeWidgetItem;
class ResultTurns;
class ServerSettings;
class WorkerHub;

// The main window. It makes the controls, composes the parts that own the window's state (the
// category panel, the listing tabs, the listing actions) and forwards each control's notice to the
// part that handles it; the handlers' table is handler_table.cpp.
class CQVRDlg : public QDialog
{
    Q_OBJECT
public:
    // Settings and hub are owned by the caller and outlive the window.
    CQVRDlg(ServerSettings &settings, WorkerHub &hub, QWidget *parent = nullptr);
    ~CQVRDlg() override;

    // Builds the controls and parts and prepares the window in its fixed order. Called once by
    // the constructor; worker results are only ever handled after it has returned.
    bool OnInitDialog();

    // A control of the window (nullptr when there is none).
    QWidget *control(ControlId id) const { return m_controls.value(ToInt(id)); }
    template<typename T>
    T *control(ControlId id) const
    {
        return qobject_cast<T *>(m_controls.value(ToInt(id)));
    }

    // The parts.
    CategoryPanel &categories() const { return *m_categories; }
    ListingTabs &listingTabs() const { return *m_listingTabs; }
    ListingActions &listings() const { return *m_listings; }

    // The window's own menu (right-click on free window background).
    std::unique_ptr<QMenu> CreateWindowMenu();
    // An update download runs: a second press of the update button starts nothing.
    bool updateRunning() const { return m_updateRunning; }

    // The handlers of the controls' notices and of the workers' results (handler_table.cpp).
    void OnNMClickTaobaoTree(QTreeWidgetItem *item, bool onExpandButton);
    void OnNMClickPaipaiTree(QTreeWidgetItem *item, bool onExpandButton);
    void OnTcnSelchangeMarketTab();
    void OnBnClickedTaobaoSearch();
    void OnBnClickedPaipaiSearch();
    void OnBnClickedFirstPage();
    void OnBnClickedPrevPage();
    void OnBnClickedNextPage();
    void OnBnClickedLastPage();
    void OnCbnSelchangePageCombo();
    void OnCbnSelchangeSortCombo();
    void OnTcnSelchangingBrowserTab();
    void OnTcnSelchangeBrowserTab();
    void OnBnClickedUpdate();
    void OnVersionResult(int status);
    void OnSysCommand(int id);
    void OnDestroy();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void createControls();
    // The status of the version answer shown, then the start-up goes on.
    void showVersionStatus(int status);
    // An entry of the window menu: the about box, minimise, close.
    void runSystemCommand(int id);
    // The parts go before the controls they sit on; results still waiting are dropped.
    void tearDown();
    void createParts();
    void prepareControls();
    void bindHandlers();

    // Start-up, after the version answer, whatever it is: the Taobao root item, the first listing
    // tab and the top-level categories.
    void loadTaobaoTopLevel();
    void startVersionCheck();
    void startUpdate();
    void setVersionLabel(const QString &text);
    void showAboutBox();
    // The search buttons and the Taobao-only filters follow the marketplace shown.
    void showSearchControls(Marketplace market);
    void showPager(const PageState &state);
    void searchTaobao();
    void searchPaipai();
    // The current category of a tree and the filters both searches share (null: no category).
    template<typename Filters>
    QTreeWidgetItem *readSearch(ControlId treeId, Filters &f) const;
    // A control's text as the user sees it (edits and combo boxes), and a list's selection (-1: none).
    QString controlText(ControlId id) const;
    int controlSelection(ControlId id) const;
    bool controlChecked(ControlId id) const;

    ServerSettings &m_settings;
    WorkerHub &m_hub;
    QHash<int, QWidget *> m_controls;
    CLabelLink *m_linkVendor = nullptr;
    std::unique_ptr<ResultTurns> m_turns;
    std::unique_ptr<CategoryPanel> m_categories;
    std::unique_ptr<ListingTabs> m_listingTabs;
    std::unique_ptr<ListingActions> m_listings;
    bool m_updateRunning = false;
    bool m_destroyed = false;
};
