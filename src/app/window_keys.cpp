// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/window_keys.h"

#include "app/control_catalog.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {
// The keypad's Enter carries the keypad modifier, so that one is masked out. Ctrl+Enter or
// Shift+Enter does not count.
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
        // Enter on a disabled button is swallowed as well. Passed on, it could reach the window
        // and start a search.
        if (button->isEnabled())
            button->click();
        return true;
    }
};
} // namespace

void PressFocusedButtonOnEnter(const std::function<QWidget *(ControlId)> &control)
{
    for (const ControlSpec &entry : MainWindowControls()) {
        auto *button = entry.kind == ControlKind::PushButton ? qobject_cast<QPushButton *>(control(entry.id)) : nullptr;
        // The button is the filter's parent, so the filter is deleted together with it.
        if (button)
            button->installEventFilter(new EnterPressesButton(button));
    }
}
