/*
 * Shows the host's title with the artist below it, each on one line fitted to the view's width. A
 * change in the host leads to refresh(), which goes on to a new layout and repaint only if one of
 * the two texts differs from those last shown. Layout heights and painted lines come from the same
 * unshrunk fonts and the same spacing, and have to stay in step. Without a host both texts count
 * as empty.
 */
#include "TrackMetaView.h"

#include "CinemaFont.h"
#include "CinemaHost.h"
#include "PicturePaint.h"

#include "core/BoundedText.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace vt {

namespace {

constexpr double lineSpacing = 2;
const QColor secondaryText(255, 255, 255, qRound(0.68 * 255));

} // namespace

TrackMetaView::TrackMetaView(CinemaHost& host, bool centered, double titleSize, double artistSize, QWidget* parent)
    : Composited(parent), m_host(&host), m_centered(centered), m_titleSize(titleSize), m_artistSize(artistSize)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Has layouts ask heightForWidth() for the height, which the fixed vertical policy then holds.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&host, &CinemaHost::changed, this, &TrackMetaView::refresh);
    refresh();
}

void TrackMetaView::setCentered(bool centered)
{
    if (centered != m_centered) {
        m_centered = centered;
        // Centring moves the text only within its lines, so the layout need not be told.
        update();
    }
}

void TrackMetaView::setSizes(double titleSize, double artistSize)
{
    if (titleSize != m_titleSize || artistSize != m_artistSize) {
        m_titleSize = titleSize;
        m_artistSize = artistSize;
        // The font sizes go into both the height and the size hint, so the layout has to ask again
        // before the repaint is of use.
        updateGeometry();
        update();
    }
}

void TrackMetaView::setMinimumScaleFactor(double factor)
{
    m_minimumScale = factor;
    update();
}

// The lines are fitted apart, so a long title can shrink while the artist keeps its full size.
// Draw the text returned here with its font, as the two were fitted together.
TrackMetaView::Lines TrackMetaView::linesFor(double width) const
{
    const QString title = m_host ? m_host->title() : QString();
    const QString artist = m_host ? m_host->artist() : QString();
    const auto fittedTitle = CinemaFont::fit(title, CinemaFont::font(m_titleSize, QFont::Bold), width, m_minimumScale);
    const auto fittedArtist =
        CinemaFont::fit(artist, CinemaFont::font(m_artistSize, QFont::Medium), width, m_minimumScale);
    return {fittedTitle.font, fittedTitle.text, fittedArtist.font, fittedArtist.text};
}

int TrackMetaView::heightForWidth(int) const
{
    // Each line keeps its full height, also when its text shrinks to fit.
    const double title = QFontMetricsF(CinemaFont::font(m_titleSize, QFont::Bold)).height();
    const double artist = QFontMetricsF(CinemaFont::font(m_artistSize, QFont::Medium)).height();
    // Rounded up so that the lower line is not cut: heights of 27.2 and 18.5 give 27.2 + 2 + 18.5
    // = 47.7, so 48.
    return int(std::ceil(title + lineSpacing + artist));
}

// Only the title sets the width; a longer artist is fitted into what the view gets. The 0 passed
// on does no harm, as the height does not depend on the width.
QSize TrackMetaView::sizeHint() const
{
    const QString title = boundedText(m_host ? m_host->title() : QString());
    const double width = QFontMetricsF(CinemaFont::font(m_titleSize, QFont::Bold)).horizontalAdvance(title);
    return {int(std::ceil(width)), heightForWidth(0)};
}

void TrackMetaView::paintEvent(QPaintEvent* event)
{
    // The values paintLines() draws from, besides the view's own size. A new property that alters
    // the pixels belongs here too, so that the kept picture can be told from an outdated one.
    const Look look{m_host ? m_host->title() : QString(),
                    m_host ? m_host->artist() : QString(),
                    m_centered,
                    m_titleSize,
                    m_artistSize,
                    m_minimumScale};
    const auto paint = [this](QPainter& lines) { paintLines(lines); };
    QPoint offset;
    QPaintDevice* device = redirected(&offset);
    paintPicture(*this, device, offset, event->region(), m_picture, look, paint);
}

void TrackMetaView::paintLines(QPainter& painter) const
{
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Lines lines = linesFor(width());
    // Measured with the full-size font, not the fitted one. A shrunk title is centred in its
    // full-height line, and the artist below stays where it was.
    const QFontMetricsF titleMetrics(CinemaFont::font(m_titleSize, QFont::Bold));
    const Qt::Alignment align = (m_centered ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
    const QRectF titleRect(0, 0, width(), titleMetrics.height());
    const QRectF artistRect(0, titleRect.bottom() + lineSpacing, width(),
                            QFontMetricsF(CinemaFont::font(m_artistSize, QFont::Medium)).height());
    // drawText with a QString is plain text; outside text never becomes markup.
    painter.setFont(lines.titleFont);
    painter.setPen(Qt::white);
    painter.drawText(titleRect, int(align) | Qt::TextSingleLine, lines.title);
    painter.setFont(lines.artistFont);
    painter.setPen(secondaryText);
    painter.drawText(artistRect, int(align) | Qt::TextSingleLine, lines.artist);
}

void TrackMetaView::refresh()
{
    if (!m_host) {
        return;
    }
    // Only a new title or artist changes what is drawn.
    const QString title = m_host->title();
    const QString artist = m_host->artist();
    // The flag lets the first call through even when both texts are empty and so equal the initial
    // members; without it the accessible texts and the layout would not be set then.
    if (title == m_shownTitle && artist == m_shownArtist && m_shownOnce) {
        return;
    }
    m_shownOnce = true;
    m_shownTitle = title;
    m_shownArtist = artist;
    setAccessibleName(title);
    setAccessibleDescription(artist);
    updateGeometry();
    update();
}

} // namespace vt
