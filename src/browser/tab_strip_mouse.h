// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "browser/tab_strip_geometry.h"

#include <QPoint>
#include <QtGlobal>

// The tab strip's mouse rules, seen before any control of the window gets the event: a left press
// and release both inside the current tab's close box close it, a double click on the current tab
// closes it, and no right-button release or context menu reaches a browser over the strip.

// One input event, as the rules need it. Points are global.
struct StripMouseEvent
{
    enum Kind { Press, Release, DoubleClick, ContextMenu, Other };
    Kind kind = Other;
    Qt::MouseButton button = Qt::NoButton;
    QPoint position;
    // Who the event is: an event a child ignores travels on to its parents and is seen once more.
    const void *identity = nullptr;
    quint64 timestamp = 0;
};

// The strip as it is when the event comes, in global coordinates.
struct StripLayout
{
    EdgeRect strip;
    int current = -1; // the current tab, -1: none
    EdgeRect currentItem;
    EdgeRect closeBox;
};

struct StripMouseDecision
{
    bool drop = false; // the event goes no further
    bool closeCurrent = false; // the current tab closes
    bool operator==(const StripMouseDecision &o) const { return drop == o.drop && closeCurrent == o.closeCurrent; }
};

class TabStripMouseRules
{
public:
    StripMouseDecision decide(const StripMouseEvent &event, const StripLayout &layout);
    // A left press inside the close box waits for its release.
    bool closeBoxPressed() const { return m_closeBoxPressed; }

private:
    bool m_closeBoxPressed = false;
    const void *m_lastIdentity = nullptr;
    StripMouseEvent::Kind m_lastKind = StripMouseEvent::Other;
    quint64 m_lastTimestamp = 0;
};
