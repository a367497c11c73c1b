// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include "app/qvr_dlg.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class CMyTreeCtrl;
class QTreeWidgetItem;

// One category fetch: made on the window thread, owned by the worker until it hands it over.
struct CategoryRequest
{
    QString path;                           // request path and query on the vendor server
    QTreeWidgetItem *parentItem = nullptr;  // null: the tree's top level
    QPointer<CQVRDlg> notifyWindow;         // receiver of the result; null once the window is gone
    CMyTreeCtrl *tree = nullptr;            // the tree that receives the categories
};

// One Paipai search fetch.
struct PaipaiRequest
{
    QPointer<CQVRDlg> window;
    std::unique_ptr<QString> query; // path and query on the search host; released by the worker
    int slot = -1;                  // the browser slot whose tab shows the result
    std::uint64_t serial = 0;       // the slot's opening serial when the request was made
};
