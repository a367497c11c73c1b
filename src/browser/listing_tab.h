// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "listings/marketplace.h"
#include "listings/pager.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>

class CExplorer;
class QProgressBar;
class QTreeWidgetItem;
class QWidget;

// Where a listing tab was opened from: the marketplace names the tree, item the category.
struct ListingOrigin
{
    Marketplace market = Marketplace::None;
    QTreeWidgetItem *item = nullptr; // null for a listing of no category
    bool operator==(const ListingOrigin &o) const { return market == o.market && item == o.item; }
};

// One listing tab: its browser and progress bar, its slot and the serial of its opening, where it
// came from, the address it was opened with (or last sent to), and its page and page count.
class ListingTab final : public QObject
{
    Q_OBJECT
public:
    // The browser and progress bar are made on host and go with this tab.
    ListingTab(QWidget *host, int slot, std::uint64_t serial, const ListingOrigin &origin, const QString &address);
    ~ListingTab() override;

    CExplorer *view() const;
    QProgressBar *progressBar() const;
    int slot() const { return m_slot; }
    std::uint64_t serial() const { return m_serial; }
    const ListingOrigin &origin() const { return m_origin; }

    // A Taobao listing's address, or a Paipai listing's query on the search host.
    const QString &address() const { return m_address; }
    void setAddress(const QString &address) { m_address = address; }
    // The address the browser shows, encoded, so that a rewritten address keeps its escapes
    // through every page turn.
    QString shownAddress() const;

    // Numbers the Paipai fetches of the tab; only the answer of the latest one is shown.
    std::uint64_t beginFetch() { return ++m_fetches; }
    bool isLatestFetch(std::uint64_t fetch) const { return fetch == m_fetches; }
    // The page shown stands for a fetch that failed: the tab's listing is to be asked for again.
    bool fetchFailed() const { return m_fetchFailed; }
    void setFetchFailed(bool failed) { m_fetchFailed = failed; }
    // The browser shows the engine's error page for an address the network did not deliver (the
    // server away, the connection cut): reloadFailed() asks for that address again.
    bool showsLoadError() const { return !m_failedUrl.isEmpty(); }
    void reloadFailed();

    PageState pageState() const { return m_state; }
    void setPage(int page) { m_state.page = page; }

    // Browser and progress bar shown or hidden together.
    void setShown(bool shown);
    void navigate(const QString &address);
    void loadBlank();
    void writeHtml(const QByteArray &html);
    void stop();
    // No script runs in the tab's result pages.
    void lockScripts();

    // The browser's events.
    void OnProgressChange(int progress, int progressMax);
    void OnTitleChange(const QString &title);

Q_SIGNALS:
    // The first titled page told the tab its page and page count.
    void pageStateChanged(ListingTab *tab);

private:
    // Children of the host: gone already if the host went first.
    QPointer<CExplorer> m_view;
    QPointer<QProgressBar> m_progress;
    const int m_slot;
    const std::uint64_t m_serial;
    const ListingOrigin m_origin;
    QString m_address;
    PageState m_state;
    std::uint64_t m_fetches = 0;
    bool m_fetchFailed = false;
    QUrl m_failedUrl;
};
