// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/tab_strip_mouse.h"

StripMouseDecision TabStripMouseRules::decide(const StripMouseEvent &event, const StripLayout &layout)
{
    if (event.kind == StripMouseEvent::Other)
        return {};
    // The same event passing again on its way to a parent is decided once.
    if (event.identity && event.identity == m_lastIdentity && event.kind == m_lastKind
        && event.timestamp == m_lastTimestamp)
        return {};
    m_lastIdentity = event.identity;
    m_lastKind = event.kind;
    m_lastTimestamp = event.timestamp;

    const bool hasCurrent = layout.current >= 0;
    const QPoint p = event.position;
    switch (event.kind) {
    case StripMouseEvent::ContextMenu:
        return {layout.strip.contains(p), false};
    case StripMouseEvent::Press:
        if (event.button == Qt::LeftButton && hasCurrent && layout.closeBox.contains(p))
            m_closeBoxPressed = true;
        return {};
    case StripMouseEvent::Release:
        if (event.button == Qt::LeftButton) {
            const bool close = m_closeBoxPressed && hasCurrent && layout.closeBox.contains(p);
            m_closeBoxPressed = false;
            return {false, close};
        }
        // No browser gets a right-button release, so none opens its context menu.
        return {event.button == Qt::RightButton && layout.strip.contains(p), false};
    case StripMouseEvent::DoubleClick:
        return {false, event.button == Qt::LeftButton && hasCurrent && layout.currentItem.contains(p)};
    case StripMouseEvent::Other:
        break;
    }
    return {};
}
