#include "CinemaArtwork.h"

#include "ArtworkView.h"
#include "CinemaHost.h"

#include <QPainter>

namespace vt {

CinemaArtwork::CinemaArtwork(CinemaHost& host, bool fullBleed, QWidget* parent) : Composited(parent), m_host(&host)
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Open current music player"));
    setToolTip(QStringLiteral("Open the app playing this song"));
    setFullBleed(fullBleed);
    connect(this, &QAbstractButton::clicked, this, &CinemaArtwork::open);
    connect(&host, &CinemaHost::changed, this, &CinemaArtwork::refresh);
    refresh();
}

void CinemaArtwork::setFullBleed(bool fullBleed)
{
    m_fullBleed = fullBleed;
    if (fullBleed) {
        setGraphicsEffect(nullptr);
    } else if (!graphicsEffect()) {
        ArtworkView::addShadow(this);
    }
    ArtworkView::refreshShadow(this);
    update();
}

void CinemaArtwork::refresh()
{
    if (!m_host) {
        return;
    }
    setEnabled(m_host->playingApplicationURL().has_value());
    // The model announces many changes a second; only a new cover repaints
    // (and with it the background under the card).
    const auto& artwork = m_host->artwork();
    const qint64 key = artwork ? artwork->cacheKey() : 0;
    if (key != m_shownArtwork) {
        m_shownArtwork = key;
        ArtworkView::refreshShadow(this);
        update();
    }
}

void CinemaArtwork::open()
{
    if (!m_host) {
        return;
    }
    if (const auto application = m_host->playingApplicationURL()) {
        m_host->openApplication(*application);
    }
}

bool CinemaArtwork::hitButton(const QPoint& pos) const
{
    // Only the card takes clicks, not the frame around it.
    if (m_fullBleed) {
        return rect().contains(pos);
    }
    return ArtworkView::cardRect(rect()).contains(pos);
}

void CinemaArtwork::paintEvent(QPaintEvent*)
{
    if (!m_host) {
        return;
    }
    QPainter painter(this);
    // The plain style: no highlight of its own when pressed or disabled.
    if (m_fullBleed) {
        FullBleedArtwork::paint(painter, rect(), m_host->artwork(), &m_scaled);
    } else {
        ArtworkView::paint(painter, rect(), m_host->artwork(), &m_scaled);
    }
}

} // namespace vt
