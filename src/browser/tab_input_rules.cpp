// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/tab_input_rules.h"

#include "app/qvr_dlg.h"

#include <QApplication>

// Sits in front of event delivery for the whole application while it lives, and offers mouse
// button and context menu events to the window.
TabInputRules::TabInputRules(CQVRDlg *window)
    : QObject(window)
    , m_window(window)
{
    qApp->installEventFilter(this);
}

TabInputRules::~TabInputRules()
{
    qApp->removeEventFilter(this);
}

bool TabInputRules::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
        // True ends delivery here, so the watched object never receives the event.
        if (m_window->PreTranslateBrowserInput(watched, event))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
