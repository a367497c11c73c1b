// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QPixmap>
#include <QTabBar>

class CExplorer;

// The strip of browser tabs; each tab's data is its CExplorer.
class CWebTabCtrl : public QTabBar
{
    Q_OBJECT
public:
    explicit CWebTabCtrl(QWidget *parent = nullptr);

    void setTabImages(const QList<QPixmap> &images);
    const QList<QPixmap> &tabImages() const { return m_images; }

    CExplorer *explorerAt(int index) const;

Q_SIGNALS:
    // Before the current tab changes by a user's click, and after it has changed.
    void selChanging();
    void selChange();

private:
    QList<QPixmap> m_images;
};
