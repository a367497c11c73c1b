// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "browser/written_pages.h"

#include "browser/browser_log.h"

#include <QBuffer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

// Serves HTML held in memory under its own URL scheme. store() files a page under a fresh number
// and returns a URL with that number as path; requestStarted() looks the path up and replies,
// until release() drops the page. The scheme must be registered before the application object
// exists.
void WrittenPages::registerScheme()
{
    QWebEngineUrlScheme s {QByteArray(scheme)};
    s.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Not a secure scheme: the pages show pictures and links from plain-http hosts.
    s.setFlags({});
    QWebEngineUrlScheme::registerScheme(s);
}

WrittenPages *WrittenPages::forProfile(QWebEngineProfile *profile)
{
    const QByteArray name(scheme);
    // Reusing the handler keeps the pages already stored in it reachable.
    if (auto *existing
        = qobject_cast<WrittenPages *>(const_cast<QWebEngineUrlSchemeHandler *>(profile->urlSchemeHandler(name))))
        return existing;
    auto *pages = new WrittenPages(profile);
    profile->installUrlSchemeHandler(name, pages);
    return pages;
}

bool WrittenPages::isWrittenPage(const QUrl &url)
{
    return url.scheme() == QLatin1String(scheme);
}

WrittenPages::WrittenPages(QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
{ }

QUrl WrittenPages::store(const QByteArray &html)
{
    const QString id = QString::number(m_next++);
    m_pages.insert(id, html);
    QUrl url;
    url.setScheme(QLatin1String(scheme));
    url.setPath(id);
    return url;
}

void WrittenPages::release(const QUrl &url)
{
    // Another scheme's path could equal a stored number, so such URLs are ignored.
    if (isWrittenPage(url))
        m_pages.remove(url.path());
}

void WrittenPages::requestStarted(QWebEngineUrlRequestJob *job)
{
    const auto it = m_pages.constFind(job->requestUrl().path());
    if (it == m_pages.constEnd()) {
        qCWarning(lcBrowser) << "written page no longer held:" << job->requestUrl();
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The buffer belongs to the job and holds its own QByteArray, so release() during a reply does
    // no harm.
    auto *buffer = new QBuffer(job);
    buffer->setData(*it);
    buffer->open(QIODevice::ReadOnly);
    // Pages must be stored as GBK bytes, since nothing converts them.
    job->reply(QByteArrayLiteral("text/html;charset=GBK"), buffer);
}
