// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QUrl>
#include <QWebEngineView>

class CExplorerPage;
class CMyTreeCtrl;
class QTreeWidgetItem;

// The browser behind one listing tab, and the tab's record: its slot, the category it was
// opened from and its listing address.
class CExplorer : public QWebEngineView
{
    Q_OBJECT
public:
    explicit CExplorer(QWidget *parent = nullptr);
    ~CExplorer() override;

    int slot = -1;
    QTreeWidgetItem *treeItem = nullptr;
    CMyTreeCtrl *tree = nullptr;
    QString url;

    CExplorerPage *explorerPage() const { return m_page; }

    // Sends the browser to a listing address with the vendor Referer.
    void navigateListing(const QString &address);
    // The empty page, without any header.
    void loadBlank();
    // Replaces the document by the given bytes, as they are.
    void writeHtml(const QByteArray &html);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    CExplorerPage *m_page = nullptr;
};

Q_DECLARE_METATYPE(CExplorer *)
