// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/tab_lifecycle.h"

#include "browser/browser_log.h"
#include "browser/explorer.h"

#include <QThreadPool>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
TabPageState fromEngine(QWebEnginePage::LifecycleState s)
{
    switch (s) {
    case QWebEnginePage::LifecycleState::Frozen:
        return TabPageState::Frozen;
    case QWebEnginePage::LifecycleState::Discarded:
        return TabPageState::Discarded;
    case QWebEnginePage::LifecycleState::Active:
        break;
    }
    return TabPageState::Active;
}

QWebEnginePage::LifecycleState toEngine(TabPageState s)
{
    switch (s) {
    case TabPageState::Frozen:
        return QWebEnginePage::LifecycleState::Frozen;
    case TabPageState::Discarded:
        return QWebEnginePage::LifecycleState::Discarded;
    case TabPageState::Active:
        break;
    }
    return QWebEnginePage::LifecycleState::Active;
}
// How long after the last discard the memory it freed is handed back: the engine lets the
// page's document go over the next turns of its loops.
constexpr int kTrimDelayMs = 1000;
} // namespace

TabLifecycle::TabLifecycle(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
    m_due.setSingleShot(true);
    connect(&m_due, &QTimer::timeout, this, &TabLifecycle::askReview);
    m_trim.setSingleShot(true);
    m_trim.setInterval(kTrimDelayMs);
    connect(&m_trim, &QTimer::timeout, this, [] {
#ifdef __GLIBC__
        // The allocator keeps what a discarded page freed for the process's own later use, in
        // pieces among the pages still held; most of it goes back to the system only so. It walks
        // every arena (tens of milliseconds with many tabs): not on the window thread.
        QThreadPool::globalInstance()->start([] {
            QElapsedTimer t;
            t.start();
            malloc_trim(0);
            qCDebug(lcBrowser) << "freed memory handed back in" << t.nsecsElapsed() / 1000 << "us";
        });
#endif
    });
}

void TabLifecycle::setPolicy(const TabLifePolicy &policy)
{
    m_policy = policy;
    askReview();
}

TabLifecycle::Entry &TabLifecycle::track(CExplorer *tab)
{
    auto it = m_tabs.find(tab);
    if (it != m_tabs.end())
        return *it;
    QWebEnginePage *page = tab->page();
    // Kept by the pointer only: the view is half gone when it says so.
    connect(tab, &QObject::destroyed, this, [this, tab] {
        m_tabs.remove(tab);
        askReview();
    });
    connect(page, &QWebEnginePage::loadStarted, this, &TabLifecycle::askReview);
    // The engine makes a page active by itself when its view is shown; a discarded one then
    // loads its document again.
    connect(page, &QWebEnginePage::lifecycleStateChanged, this, [this, tab](QWebEnginePage::LifecycleState s) {
        auto it = m_tabs.find(tab);
        if (it == m_tabs.end())
            return;
        if (it->last == TabPageState::Discarded && s == QWebEnginePage::LifecycleState::Active)
            it->restoring = true;
        it->last = fromEngine(s);
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this, tab](bool ok) { onLoadFinished(tab, ok); });
    Entry e;
    e.last = fromEngine(page->lifecycleState());
    return *m_tabs.insert(tab, e);
}

void TabLifecycle::tabShown(CExplorer *tab)
{
    if (!tab)
        return;
    const qint64 now = m_clock.elapsed();
    if (m_current && m_current != tab) {
        Entry &before = track(m_current);
        before.hiddenSinceMs = now;
        // The last place the user saw; a hidden page does not scroll.
        before.scroll = m_current->page()->scrollPosition();
    }
    m_current = tab;
    Entry &e = track(tab);
    e.shownOrder = m_nextOrder++;
    // At once, not in the review: the tab is on screen now.
    apply(tab, TabPageState::Active);
    askReview();
}

void TabLifecycle::fetchStarted(CExplorer *tab)
{
    if (!tab)
        return;
    ++track(tab).fetches;
    askReview();
}

void TabLifecycle::fetchEnded(CExplorer *tab, bool written)
{
    if (!tab)
        return;
    Entry &e = track(tab);
    e.fetches = std::max(0, e.fetches - 1);
    // Its page was just written: busy until that load has finished, which the engine may not
    // have announced yet.
    if (written)
        e.writing = true;
    askReview();
}

TabPageState TabLifecycle::stateOf(const CExplorer *tab) const
{
    return fromEngine(tab->page()->lifecycleState());
}

QPointF TabLifecycle::keptScroll(const CExplorer *tab) const
{
    return m_tabs.value(const_cast<CExplorer *>(tab)).scroll;
}

void TabLifecycle::askReview()
{
    m_settled = false;
    if (m_reviewAsked)
        return;
    m_reviewAsked = true;
    // One review per turn of the event loop, however many changes came in it.
    QMetaObject::invokeMethod(this, &TabLifecycle::review, Qt::QueuedConnection);
}

void TabLifecycle::review()
{
    m_reviewAsked = false;
    std::vector<CExplorer *> tabs;
    std::vector<TabLifeFacts> facts;
    tabs.reserve(size_t(m_tabs.size()));
    facts.reserve(size_t(m_tabs.size()));
    for (auto it = m_tabs.cbegin(); it != m_tabs.cend(); ++it) {
        CExplorer *tab = it.key();
        TabLifeFacts f;
        f.state = stateOf(tab);
        f.current = tab == m_current;
        f.busy = it->fetches > 0 || it->writing || tab->page()->isLoading();
        f.shownOrder = it->shownOrder;
        f.hiddenSinceMs = it->hiddenSinceMs;
        tabs.push_back(tab);
        facts.push_back(f);
    }
    const qint64 now = m_clock.elapsed();
    const TabLifePlan plan = PlanTabLives(facts, now, m_policy);
    bool busy = false;
    bool discarded = false, moreToDiscard = false;
    for (size_t i = 0; i < tabs.size(); ++i) {
        busy = busy || facts[i].busy;
        // Discarding makes the engine's new empty page on this thread, a few milliseconds each:
        // one per turn of the event loop, so that many tabs due at once never hold the window.
        if (plan.states[i] == TabPageState::Discarded && facts[i].state != TabPageState::Discarded) {
            if (discarded) {
                moreToDiscard = true;
                continue;
            }
            discarded = true;
        }
        apply(tabs[i], plan.states[i]);
    }
    if (plan.nextReviewMs)
        m_due.start(int(std::max<qint64>(0, *plan.nextReviewMs - now)));
    else
        m_due.stop();
    if (moreToDiscard)
        askReview();
    m_settled = !plan.nextReviewMs && !busy && !m_reviewAsked;

    Q_EMIT reviewed();
}

void TabLifecycle::apply(CExplorer *tab, TabPageState state)
{
    QWebEnginePage *page = tab->page();
    const TabPageState now = fromEngine(page->lifecycleState());
    if (now == state)
        return;
    // The engine keeps a page on screen active; it would refuse with a warning.
    if (state != TabPageState::Active && page->isVisible())
        return;
    qCDebug(lcBrowser) << "page of" << tab->objectName() << int(now) << "->" << int(state);
    page->setLifecycleState(toEngine(state));
    if (state == TabPageState::Discarded)
        m_trim.start();
}

void TabLifecycle::onLoadFinished(CExplorer *tab, bool ok)
{
    auto it = m_tabs.find(tab);
    if (it != m_tabs.end())
        it->writing = false;
    if (it != m_tabs.end() && it->restoring) {
        it->restoring = false;
        const QPointF to = it->scroll;
        if (ok && !to.isNull()) {
            // In a world of our own: it runs where the page's own scripts are switched off.
            tab->page()->runJavaScript(QStringLiteral("window.scrollTo(%1, %2)").arg(to.x()).arg(to.y()),
                                       QWebEngineScript::ApplicationWorld);
        }
        Q_EMIT tabRestored(tab);
    }
    askReview();
}
