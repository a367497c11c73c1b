// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/window_keys.h"

#include "app/control_catalog.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>

namespace {
bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

class EnterPressesButton : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *button = qobject_cast<QPushButton *>(watched);
        if (!button || !isEnter(event))
            return false;
        if (button->isEnabled())
            button->click();
        return true;
    }
};

class MarketTabKeys : public QObject
{
public:
    MarketTabKeys(QTabBar *bar, std::function<void()> changed)
        : QObject(bar)
        , m_changed(std::move(changed))
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *bar = qobject_cast<QTabBar *>(watched);
        if (!bar || event->type() != QEvent::KeyPress || m_inside)
            return false;
        // The bar handles the key itself, here, so that its change is seen as the key's.
        const int before = bar->currentIndex();
        m_inside = true;
        const bool handled = static_cast<QObject *>(bar)->event(event);
        m_inside = false;
        if (bar->currentIndex() != before && m_changed)
            m_changed();
        return handled;
    }

private:
    std::function<void()> m_changed;
    bool m_inside = false;
};
} // namespace

void PressFocusedButtonOnEnter(const std::function<QWidget *(int)> &control)
{
    for (const ControlSpec &entry : MainWindowControls()) {
        auto *button = entry.kind == ControlKind::PushButton ? qobject_cast<QPushButton *>(control(entry.id)) : nullptr;
        if (button)
            button->installEventFilter(new EnterPressesButton(button));
    }
}

void FollowMarketTabKeys(QTabBar *bar, std::function<void()> changed)
{
    bar->installEventFilter(new MarketTabKeys(bar, std::move(changed)));
}
