#pragma once

#include "platform/UrlOpener.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace vt::test {

// Records every address it is asked to open and answers with a set result.
// As a browser it then requests the address over loopback and follows plain
// redirects, as a browser follows the sign-in page back to the callback.
class RecordingUrlOpener : public QObject, public UrlOpener {
    Q_OBJECT
public:
    RecordingUrlOpener();
    ~RecordingUrlOpener() override;

    bool open(const QUrl& url) override;

    void setResult(bool opened) { m_result = opened; }
    void setActsAsBrowser(bool acts) { m_browser = acts; }

    const QList<QUrl>& opened() const { return m_opened; }

    // The last page the browser ended on.
    struct Page {
        QUrl url;
        int status = 0;
        QByteArray body;
    };
    const QList<Page>& pages() const { return m_pages; }

signals:
    void pageLoaded();

private:
    void browse(const QUrl& url);

    bool m_result = true;
    bool m_browser = false;
    QList<QUrl> m_opened;
    QList<Page> m_pages;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace vt::test
