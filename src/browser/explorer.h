// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QUrl>
#include <QWebEngineView>

class CExplorerPage;

// The browser behind one listing tab; the tab's record is its ListingTab.
class CExplorer : public QWebEngineView
{
    Q_OBJECT
public:
    explicit CExplorer(QWidget *parent = nullptr);
    ~CExplorer() override;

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
