// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/tab_strip_accessible.h"

#include "app/accessible_names.h"
#include "browser/tab_strip_geometry.h"
#include "browser/tab_strip.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QToolButton>
#include <QWindow>

namespace {

// Holds a strip's actions; a child of the strip, so it goes with it.
class StripActionsHolder : public QObject
{
    Q_OBJECT
public:
    // Handing the strip to QObject as parent is also what lets actionsOf() find this holder again,
    // by type, among the strip's direct children.
    StripActionsHolder(CWebTabCtrl *strip, TabStripActions actions)
        : QObject(strip)
        , actions(std::move(actions))
    { }
    TabStripActions actions;
};

// Looked up afresh for each use, so no interface keeps a pointer to the actions. Null for a null
// strip or one without a holder; tabStripFactory() takes the latter as the sign to leave a strip
// alone.
const TabStripActions *actionsOf(const CWebTabCtrl *strip)
{
    const auto *holder
        = strip ? strip->findChild<StripActionsHolder *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return holder ? &holder->actions : nullptr;
}

// Item rectangles are in the strip's coordinates, while accessibility clients ask and are answered
// in screen coordinates.
QRect toScreen(const CWebTabCtrl *strip, const EdgeRect &r)
{
    return r.toQRect().translated(strip->mapToGlobal(QPoint(0, 0)));
}

// QTabBar keeps its scroll buttons as direct children even while they are hidden, so they count as
// children at all times. A further QToolButton put directly on the strip would be counted as an
// arrow too.
QList<QToolButton *> scrollArrows(const CWebTabCtrl *strip)
{
    return strip->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
}

// A part of the strip drawn by the strip itself, the tab at a position or its close box: no
// widget of its own, one action.
class StripPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    StripPartAccessible(CWebTabCtrl *strip, int index)
        : m_strip(strip)
        , m_index(index)
    { }
    // With no QObject behind it, a part is not tied to an object's lifetime: it is registered by
    // hand in child() and deleted by hand in its owner's destructor.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_strip ? m_strip->window()->windowHandle() : nullptr; }
    void setText(QAccessible::Text, const QString &) override { }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    // An unknown action name, a strip already destroyed or a position no longer valid does
    // nothing. press() therefore runs only after isValid() and may use m_strip without a null
    // test.
    void doAction(const QString &name) override
    {
        const TabStripActions *actions = actionsOf(m_strip);
        if (name == pressAction() && isValid() && actions)
            press(*actions);
    }

protected:
    virtual void press(const TabStripActions &actions) = 0;
    // Goes null with the strip, as a client may still query a part afterwards.
    QPointer<CWebTabCtrl> m_strip;
    // A position, not an identity: after a tab before it is removed, the same interface describes
    // the tab that moved into its place.
    const int m_index;
};

// The close box of the current tab: it exists only while its tab is current.
class CloseBoxAccessible : public StripPartAccessible
{
public:
    using StripPartAccessible::StripPartAccessible;
    // Being invalid is not final: the box at position 2 lapses when tab 0 becomes current and is
    // valid again once tab 2 is.
    bool isValid() const override { return m_strip && m_index == m_strip->currentIndex(); }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? CloseTabName() : QString(); }
    QRect rect() const override
    {
        return isValid() ? toScreen(m_strip, CloseBox(m_strip->itemRect(m_index))) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::PushButton; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        // The last tab never closes.
        s.disabled = !isValid() || m_strip->count() < 2;
        return s;
    }

protected:
    void press(const TabStripActions &actions) override
    {
        // Calling an empty std::function throws, so an action that was not supplied is passed
        // over.
        if (actions.close)
            actions.close(m_index);
    }
};

// One tab of the strip, by its position, as the stock tab bar's interface keeps them.
class TabAccessible : public StripPartAccessible
{
public:
    using StripPartAccessible::StripPartAccessible;
    // The box has no QObject whose end would remove it, so its tab deletes it, by id.
    ~TabAccessible() override
    {
        if (m_closeBox)
            QAccessible::deleteAccessibleInterface(m_closeBox);
    }
    bool isValid() const override { return m_strip && m_index < m_strip->count(); }
    QAccessibleInterface *parent() const override
    {
        return m_strip ? QAccessible::queryAccessibleInterface(m_strip.data()) : nullptr;
    }
    // The box counts as a child of the current tab alone; child(), indexOfChild() and childAt()
    // all follow from this count.
    int childCount() const override { return isValid() && m_index == m_strip->currentIndex() ? 1 : 0; }
    QAccessibleInterface *child(int i) const override
    {
        if (i != 0 || childCount() == 0)
            return nullptr;
        // Made at the first request and kept when the tab stops being current, so a client sees
        // the same box when the tab is current again.
        if (!m_closeBox)
            m_closeBox = QAccessible::registerAccessibleInterface(new CloseBoxAccessible(m_strip, m_index));
        return QAccessible::accessibleInterface(m_closeBox);
    }
    int indexOfChild(const QAccessibleInterface *c) const override
    {
        return c && childCount() == 1 && c == child(0) ? 0 : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *box = child(0);
        return box && box->rect().contains(x, y) ? box : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? m_strip->tabText(m_index) : QString();
    }
    QRect rect() const override { return isValid() ? toScreen(m_strip, m_strip->itemRect(m_index)) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.selectable = true;
        s.selected = m_index == m_strip->currentIndex();
        // Tabs scrolled out of the row are not on the screen.
        s.offscreen = !m_strip->rect().intersects(m_strip->itemRect(m_index).toQRect());
        s.invisible = !m_strip->isVisible();
        return s;
    }

protected:
    void press(const TabStripActions &actions) override
    {
        // Pressing the tab that is already current does not run the window's select operation
        // again.
        if (actions.select && m_index != m_strip->currentIndex())
            actions.select(m_index);
    }

private:
    // Zero means no box has been made yet; registered ids are never zero.
    mutable QAccessible::Id m_closeBox = 0;
};

// Asks the strip's interface for the child at this position instead of storing a pointer, so the
// answer comes from the same cache that clients get their tabs from.
QAccessibleInterface *CloseBoxAccessible::parent() const
{
    QAccessibleInterface *strip = m_strip ? QAccessible::queryAccessibleInterface(m_strip.data()) : nullptr;
    return strip && m_index < strip->childCount() ? strip->child(m_index) : nullptr;
}

// The children are the tabs by position, then the scroll arrows: with 3 tabs and 2 arrows, indices
// 0 to 2 are tabs, 3 and 4 arrows. Tab interfaces are made on demand and stay in m_tabs until this
// object goes.
class TabStripAccessible : public QAccessibleWidget
{
public:
    explicit TabStripAccessible(CWebTabCtrl *strip)
        : QAccessibleWidget(strip, QAccessible::PageTabList)
    { }
    // Deleting a tab's interface also deletes the close box it made.
    ~TabStripAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_tabs))
            QAccessible::deleteAccessibleInterface(id);
    }
    CWebTabCtrl *strip() const { return static_cast<CWebTabCtrl *>(widget()); }

    int childCount() const override { return strip()->count() + static_cast<int>(scrollArrows(strip()).size()); }
    QAccessibleInterface *child(int i) const override
    {
        const int tabs = strip()->count();
        if (i < 0)
            return nullptr;
        // Past the tabs, the index counts arrows: with 3 tabs, child(4) is arrows[1]. Arrows are
        // real widgets, so Qt makes and owns their interfaces.
        if (i >= tabs) {
            const QList<QToolButton *> arrows = scrollArrows(strip());
            return i - tabs < arrows.size() ? QAccessible::queryAccessibleInterface(arrows[i - tabs]) : nullptr;
        }
        // value() gives 0 for a position not yet in the hash, which no registered id equals.
        if (QAccessible::Id id = m_tabs.value(i))
            return QAccessible::accessibleInterface(id);
        auto *tab = new TabAccessible(strip(), i);
        // Registering hands the new interface to Qt's cache; the id kept here is what the
        // destructor needs to delete it.
        m_tabs.insert(i, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }
    int indexOfChild(const QAccessibleInterface *c) const override
    {
        if (!c)
            return -1;
        // Tabs are told by role, since their object() is null, and then matched by pointer against
        // the interfaces child() has made.
        if (c->role() == QAccessible::PageTab) {
            for (auto it = m_tabs.cbegin(); it != m_tabs.cend(); ++it) {
                // An entry outlives its tab: after going from 3 tabs to 2, the one at position 2
                // remains but has no index until a third tab opens.
                if (QAccessible::accessibleInterface(it.value()) == c)
                    return it.key() < strip()->count() ? it.key() : -1;
            }
            return -1;
        }
        // An interface without a tool button casts to null, which is not in the list, and so ends
        // as -1.
        const int arrow = static_cast<int>(scrollArrows(strip()).indexOf(qobject_cast<QToolButton *>(c->object())));
        return arrow < 0 ? -1 : strip()->count() + arrow;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface *c = child(i);
            // The invisible test keeps hidden arrows, which are still children, from being hit.
            if (c && !c->state().invisible && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }

private:
    mutable QHash<int, QAccessible::Id> m_tabs;
};

// Qt asks installed factories about other objects as well; null lets it go on to its other
// factories, so a strip without actions keeps the stock interface.
QAccessibleInterface *tabStripFactory(const QString &, QObject *object)
{
    auto *strip = qobject_cast<CWebTabCtrl *>(object);
    return strip && actionsOf(strip) ? new TabStripAccessible(strip) : nullptr;
}

} // namespace

void ExposeTabStrip(CWebTabCtrl *strip, TabStripActions actions)
{
    // Installing the same factory again changes nothing.
    QAccessible::installFactory(tabStripFactory);
    // Must come before the queries below, because the factory turns down a strip that has no
    // holder yet.
    new StripActionsHolder(strip, std::move(actions));
    // Any event about a widget makes its interface, so the stock tab bar's may exist already;
    // it goes, and the next query makes this one.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(strip);
    // If the query has already made a TabStripAccessible, it stays, together with the tab
    // interfaces cached in it.
    if (made && !dynamic_cast<TabStripAccessible *>(made)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        QAccessible::queryAccessibleInterface(strip);
    }
}

#include "tab_strip_accessible.moc"
