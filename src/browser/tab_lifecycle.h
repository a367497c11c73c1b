// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "browser/tab_lifecycle_policy.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>

class CExplorer;

// Puts the pages of hidden listing tabs through the engine's page lifecycle by the plan of
// PlanTabLives: frozen when hidden, discarded later, active again when their tab comes back.
// Only the page changes: the tab's caption, slot, origin, address, page and count stay with the
// tab and its window, and a written page stays in the profile's store, so a discarded page loads
// again from what the tab holds, never by a new fetch. The scroll position a tab was left at is
// kept here and put back when its discarded page has loaded again.
class TabLifecycle : public QObject
{
    Q_OBJECT
public:
    explicit TabLifecycle(QObject *parent = nullptr);

    void setPolicy(const TabLifePolicy &policy);
    const TabLifePolicy &policy() const { return m_policy; }

    // The tab has become the current one and its view is shown; the one before it is hidden.
    void tabShown(CExplorer *tab);
    // A fetch whose page is to be written into the tab has started, or has ended: after the
    // write, whose load then keeps the tab busy until it has finished, or with its page dropped.
    void fetchStarted(CExplorer *tab);
    void fetchEnded(CExplorer *tab, bool written);

    TabPageState stateOf(const CExplorer *tab) const;
    // Where the tab was left when it was last hidden.
    QPointF keptScroll(const CExplorer *tab) const;
    // Nothing left to do: every page in its planned state, no change due later, the memory of
    // the discarded pages handed back.
    bool settled() const { return m_settled && !m_trim.isActive(); }

Q_SIGNALS:
    // A plan was applied.
    void reviewed();
    // A tab whose page was discarded shows its page again, scrolled where it was left.
    void tabRestored(CExplorer *tab);

private:
    struct Entry
    {
        quint64 shownOrder = 0;
        qint64 hiddenSinceMs = 0;
        int fetches = 0;
        bool writing = false;
        QPointF scroll;
        // Its page was discarded and has been asked back: the scroll goes back once it has loaded.
        bool restoring = false;
        TabPageState last = TabPageState::Active;
    };

    Entry &track(CExplorer *tab);
    void askReview();
    void review();
    void apply(CExplorer *tab, TabPageState state);
    void onLoadFinished(CExplorer *tab, bool ok);

    TabLifePolicy m_policy;
    QHash<CExplorer *, Entry> m_tabs;
    QPointer<CExplorer> m_current;
    quint64 m_nextOrder = 1;
    QElapsedTimer m_clock;
    QTimer m_due;
    QTimer m_trim;
    bool m_reviewAsked = false;
    bool m_settled = true;
};
