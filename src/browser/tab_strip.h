// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "browser/tab_strip_geometry.h"
#include "browser/tab_strip_mouse.h"

#include <QFont>
#include <QList>
#include <QIcon>
#include <QTabBar>

class QEvent;
class QPainter;

// The strip of browser tabs. It draws itself entirely: gradient tabs of 120 x 20 pixels with
// picture and caption, the current tab grown and marked with a close cross, and the frame of the
// page area below, where the browsers lie. Its mouse rules (tab_strip_mouse.h) see the input of
// the whole window: globalLayout() and StripMouseEventFrom() give them the strip and the event.
class CWebTabCtrl : public QTabBar
{
    Q_OBJECT
public:
    explicit CWebTabCtrl(QWidget *parent = nullptr);

    // The tab pictures, 16 x 16; each may come in several resolutions, drawn at the screen's.
    void setTabImages(const QList<QIcon> &images);
    const QList<QIcon> &tabImages() const { return m_images; }

    // Picture index of a tab in tabImages() (0 Taobao, 1 Paipai).
    void setTabPicture(int index, int picture);
    int tabPicture(int index) const;

    // A tab's item rectangle in the strip's coordinates (right and bottom outside).
    EdgeRect itemRect(int index) const;
    // The tab under a point of the strip, or -1.
    int itemAt(QPoint pos) const;
    // The caption as drawn: its first 255 characters, cut with an ellipsis to fit.
    QString displayedCaption(int index) const;
    static QFont captionFont();

    // The strip, its current tab and that tab's close box in global coordinates.
    StripLayout globalLayout() const;

    // Fills r with the tab gradient toward the given colour.
    static void FillTabGradient(QPainter &painter, const EdgeRect &r, Rgb colour);

Q_SIGNALS:
    // Before the current tab changes by a user's click, and after it has changed.
    void selChanging();
    void selChange();

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
    void tabLayoutChange() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    // A caption cut by its ellipsis shows whole in a tool tip over its tab.
    bool event(QEvent *event) override;

private:
    void DrawTabText(QPainter &painter, int index);
    void DrawTabIcon(QPainter &painter, int index);

    QList<QIcon> m_images;
    QList<int> m_pictures;
};

// A mouse or context-menu event as the strip's mouse rules read it (kind Other for any other).
StripMouseEvent StripMouseEventFrom(const QEvent *event);
