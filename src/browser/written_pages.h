// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#pragma once

#include <QByteArray>
#include <QHash>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

// Serves the pages the program writes into its browsers under a scheme of our own, the bytes as
// they are, as GBK HTML. A data: URL would do below about 2 MB only and fail silently above;
// this has no such limit. The name carries a "t" so that the address the engine reports as the
// title of an untitled written page is passed over like "about:blank" when a page count is read.
class WrittenPages : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    static constexpr const char *scheme = "quelvar-written";

    // Before the application object exists.
    static void registerScheme();
    // The store of a profile, installed on first use.
    static WrittenPages *forProfile(QWebEngineProfile *profile);
    static bool isWrittenPage(const QUrl &url);

    // Keeps the bytes and returns the address that serves them until released.
    QUrl store(const QByteArray &html);
    void release(const QUrl &url);
    int storedCount() const { return static_cast<int>(m_pages.size()); }

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    explicit WrittenPages(QObject *parent);
    QHash<QString, QByteArray> m_pages;
    quint64 m_next = 1;
};
