#pragma once

#include <QAbstractButton>
#include <QString>
#include <QUrl>

namespace vt {

class UrlOpener;

// A text link in the accent colour that hands its address to the user's
// default handler. Only an https address with a host, or a mail address,
// opens; a link without one (not configured in this build) stays disabled.
class SettingsLink : public QAbstractButton {
    Q_OBJECT
public:
    SettingsLink(const QString& title, const QUrl& url, UrlOpener* opener = nullptr, QWidget* parent = nullptr);

    const QUrl& url() const { return m_url; }
    static bool isOpenable(const QUrl& url);
    // What a link that cannot open says when it is hovered or read aloud.
    static QString unavailable();

    // `path` on the site at `base` ("/privacy/"); nothing without a base.
    static QUrl page(const QUrl& base, const QString& path);
    // A "mailto:" link to `address`; nothing unless it is one plain address.
    static QUrl mail(const QString& address);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QUrl m_url;
    UrlOpener* m_opener;
    bool m_hovered = false;
};

} // namespace vt
