/*
 * Notes each requested address and returns the preset result; as a browser it also fetches the
 * address. open() queues browse(), whose finished handler stores the page and emits pageLoaded(),
 * so a test must run the event loop before it sees a page.
 */
#include "RecordingUrlOpener.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace vt::test {

RecordingUrlOpener::RecordingUrlOpener() : m_manager(std::make_unique<QNetworkAccessManager>())
{
    // With no jar, cookies from one page are not kept for the next.
    m_manager->setCookieJar(nullptr);
}

RecordingUrlOpener::~RecordingUrlOpener() = default;

bool RecordingUrlOpener::open(const QUrl& url)
{
    m_opened.append(url);
    if (m_result && m_browser) {
        // A browser loads the page on its own time, after the call returned.
        QTimer::singleShot(0, this, [this, url] { browse(url); });
    }
    return m_result;
}

void RecordingUrlOpener::browse(const QUrl& url)
{
    QNetworkRequest request(url);
    // Redirects are followed except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = m_manager->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        Page page;
        // After redirects this is the final address, not the one opened. A failed connection is
        // recorded too, with status 0 because no HTTP status arrived.
        page.url = reply->url();
        page.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        page.body = reply->readAll();
        m_pages.append(page);
        reply->deleteLater();
        emit pageLoaded();
    });
}

} // namespace vt::test
