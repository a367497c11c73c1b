// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/tab_strip_keys.h"

#include "browser/web_tab_ctrl.h"

#include <QPointer>
#include <QShortcut>

int SteppedTabIndex(int current, int count, int step)
{
    if (count < 2 || current < 0 || current >= count)
        return -1;
    return ((current + step) % count + count) % count;
}

void BindTabStripKeys(QWidget *window, CWebTabCtrl *strip, const TabStripActions &actions)
{
    QPointer<CWebTabCtrl> guarded(strip);
    auto bind = [window](const QList<QKeySequence> &keys, std::function<void()> run) {
        auto *shortcut = new QShortcut(window);
        shortcut->setKeys(keys);
        shortcut->setContext(Qt::WindowShortcut);
        // Held on: a key held down keeps stepping through the tabs, as in any tabbed program.
        shortcut->setAutoRepeat(true);
        QObject::connect(shortcut, &QShortcut::activated, window, std::move(run));
    };
    auto step = [guarded, select = actions.select](int by) {
        if (!guarded || !select)
            return;
        const int target = SteppedTabIndex(guarded->currentIndex(), guarded->count(), by);
        if (target >= 0)
            select(target);
    };
    bind({QKeySequence(Qt::CTRL | Qt::Key_Tab)}, [step] { step(1); });
    // Shift turns Tab into Backtab; some keyboards report the Tab key with Shift as it is.
    bind({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)},
         [step] { step(-1); });
    bind({QKeySequence(Qt::CTRL | Qt::Key_W)}, [guarded, close = actions.close] {
        if (guarded && close && guarded->currentIndex() >= 0)
            close(guarded->currentIndex());
    });
}
