/*
 * A text button that opens a web page or a mail address, with helpers that build such addresses.
 * isOpenable() is the one rule behind the enabled state, the tooltip and the click; page() and
 * mail() return an empty QUrl for unusable input, which that rule refuses, so their result can go
 * straight to the constructor.
 */
#include "SettingsLink.h"

#include "SettingsAppearance.h"
#include "SettingsText.h"

#include "platform/UrlOpener.h"

#include <QPainter>
#include <QRegularExpression>

namespace vt {

// A null `opener` selects the system one; the pointer is not owned and must stay valid as long as
// the link can be clicked.
SettingsLink::SettingsLink(const QString& title, const QUrl& url, UrlOpener* opener, QWidget* parent)
    : QAbstractButton(parent), m_url(url), m_opener(opener ? opener : &UrlOpener::system())
{
    setText(title);
    setFont(SettingsAppearance::font(13));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
    setEnabled(isOpenable(url));
    if (isOpenable(url)) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(SettingsText::toolTip(url.toDisplayString()));
    } else {
        // A greyed link would otherwise give no hint why it does nothing.
        setToolTip(SettingsText::toolTip(unavailable()));
        setAccessibleDescription(unavailable());
    }
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Tested again here because setEnabled() is public, and enabling the button from outside
        // must not open a refused address.
        if (isOpenable(m_url)) {
            m_opener->open(m_url);
        }
    });
}

QString SettingsLink::unavailable()
{
    return QStringLiteral("Not configured in this build");
}

bool SettingsLink::isOpenable(const QUrl& url)
{
    if (!url.isValid()) {
        return false;
    }
    if (url.scheme() == QLatin1String("mailto")) {
        // The path must pass the same test as mail(), and a query is refused since in a mailto
        // address it carries header fields such as a subject or further recipients.
        return !url.hasQuery() && !url.hasFragment() && !mail(url.path()).isEmpty();
    }
    return url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// Trailing slashes of the base are cut so the join does not double them: "/docs/" with "/privacy/"
// gives "/docs/privacy/". `path` must bring its own leading slash, or it runs into the last
// segment. The base's query and fragment are dropped.
QUrl SettingsLink::page(const QUrl& base, const QString& path)
{
    if (base.isEmpty() || !base.isValid()) {
        return {};
    }
    QUrl out = base;
    QString basePath = base.path();
    while (basePath.endsWith(u'/')) {
        basePath.chop(1);
    }
    out.setPath(basePath + path);
    out.setQuery(QString());
    out.setFragment(QString());
    return out;
}

QUrl SettingsLink::mail(const QString& address)
{
    // Requires one @ with text on both sides. A comma, semicolon or question mark makes it fail,
    // so a list of recipients yields an empty QUrl.
    static const QRegularExpression plain(QStringLiteral("^[^\\s@?&#/:,;<>\"]+@[^\\s@?&#/:,;<>\"]+$"));
    if (!plain.match(address).hasMatch()) {
        return {};
    }
    return QUrl(QStringLiteral("mailto:") + address);
}

QSize SettingsLink::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The height never falls below 24: a 17-point line gives 23 and is raised to 24, a 20-point
    // line gives 26.
    return {metrics.horizontalAdvance(text()) + 4, std::max(metrics.height() + 6, 24)};
}

void SettingsLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The underline goes on a copy, leaving the widget's own font, and with it the size hint,
    // unchanged on hover.
    QFont font = this->font();
    font.setUnderline(m_hovered && isEnabled());
    painter.setFont(font);
    // A link that cannot open reads as disabled text, not as a faint link.
    if (!isEnabled()) {
        painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    } else {
        painter.setOpacity(isDown() ? 0.65 : 1);
        painter.setPen(SettingsAppearance::accent());
    }
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void SettingsLink::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void SettingsLink::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

} // namespace vt
