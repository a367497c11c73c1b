// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/tab_strip_keys.h"

#include "browser/tab_strip.h"

#include <QApplication>
#include <QPointer>
#include <QShortcut>

int SteppedTabIndex(int current, int count, int step)
{
    if (count < 2 || current < 0 || current >= count)
        return -1;
    return ((current + step) % count + count) % count;
}

namespace {
// Runs a change of the current tab; when the focus was in the page of the tab that goes, it
// moves to the page of the tab that comes, as in any tabbed browser (else it would fall to the
// next control in the tab order).
void keepFocusInPage(const std::function<QWidget *()> &currentPage, const std::function<void()> &change)
{
    QWidget *page = currentPage ? currentPage() : nullptr;
    QWidget *focus = QApplication::focusWidget();
    const bool inPage = page && focus && (focus == page || page->isAncestorOf(focus));
    change();
    if (QWidget *now = inPage ? currentPage() : nullptr; now && now != page)
        now->setFocus(Qt::TabFocusReason);
}
} // namespace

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
    auto step = [guarded, select = actions.select, page = actions.currentPage](int by) {
        if (!guarded || !select)
            return;
        const int target = SteppedTabIndex(guarded->currentIndex(), guarded->count(), by);
        if (target >= 0)
            keepFocusInPage(page, [&] { select(target); });
    };
    bind({QKeySequence(Qt::CTRL | Qt::Key_Tab)}, [step] { step(1); });
    // Shift turns Tab into Backtab; some keyboards report the Tab key with Shift as it is.
    bind({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)},
         [step] { step(-1); });
    bind({QKeySequence(Qt::CTRL | Qt::Key_W)}, [guarded, close = actions.close, page = actions.currentPage] {
        if (guarded && close && guarded->currentIndex() >= 0)
            keepFocusInPage(page, [&] { close(guarded->currentIndex()); });
    });
}
