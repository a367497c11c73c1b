// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QWebEngineView>

class CMyTreeCtrl;
class QTreeWidgetItem;

// The browser behind one listing tab.
class CExplorer : public QWebEngineView
{
    Q_OBJECT
public:
    explicit CExplorer(QWidget *parent = nullptr);

    int slot = -1;
    QTreeWidgetItem *treeItem = nullptr;
    CMyTreeCtrl *tree = nullptr;
    QString url;
};

Q_DECLARE_METATYPE(CExplorer *)
