/*
 * Lays out the artwork, the text, an optional bar and one of two transports as a centred column.
 * metrics() turns the offered size and the controls flag into measures, and place() applies them
 * to the child widgets. The constructor creates all the children before its first place(), which
 * uses them without null checks; after that a resize or the host's changed signal runs it again.
 */
#include "ArtworkOnlyView.h"

#include "CinemaArtwork.h"
#include "CinemaHost.h"
#include "CinemaTransportControls.h"
#include "CompositedView.h"
#include "PlaybackBar.h"
#include "TrackMetaView.h"

#include <algorithm>
#include <vector>

namespace vt {

ArtworkOnlyView::Metrics ArtworkOnlyView::metrics(QSizeF size, bool controlsVisible)
{
    Metrics m;
    const double w = size.width();
    const double h = size.height();
    m.roomy = w >= 520 && h >= 560;
    // Height kept back from the artwork for the other rows, the gaps and the margins.
    m.reserve = controlsVisible ? 250 : m.roomy ? 180 : 174;
    const double available = std::min(h - m.reserve, w - 96);
    // With controls shown, 800 by 700 gives min(450, 704), so a side of 450. A tiny or even
    // negative result is raised to 80, and the column may then be taller than the view.
    m.side = available > 650 ? 650 : std::max(available, 80.0);
    m.titleSize = std::clamp(0.12 * m.side, 17.0, 34.0);
    m.artistSize = std::clamp(0.08 * m.side, 13.0, 23.0);
    m.showsBar = m.roomy;
    if (controlsVisible) {
        if (w >= 420) {
            m.controls = m.side < 316 ? Controls::compactRow : Controls::row;
            // The row can be wider than the artwork: 420 by 400 gives a side of 150 and a row of
            // 260.
            m.controlsWidth = std::max(m.side, 260.0);
        } else {
            m.controls = Controls::glyphs;
        }
    }
    return m;
}

ArtworkOnlyView::ArtworkOnlyView(CinemaHost& host, FrameClock* clock, Accessibility* accessibility, QWidget* parent)
    : QWidget(parent), m_host(&host)
{
    CompositedView::declareHolder(*this);
    m_artwork = new CinemaArtwork(host, false, this);
    m_text = new TrackMetaView(host, true, 17, 13, this);
    m_text->setMinimumScaleFactor(0.65);
    m_bar = new PlaybackBar(host, true, clock, accessibility, this);
    m_transport = new CinemaTransportControls(host, false, true, clock, accessibility, this);
    m_compactTransport = new CompactCinemaTransport(host, 40, clock, accessibility, this);
    connect(&host, &CinemaHost::changed, this, &ArtworkOnlyView::place);
    place();
}

void ArtworkOnlyView::resizeEvent(QResizeEvent*)
{
    place();
}

void ArtworkOnlyView::place()
{
    if (!m_host) {
        return;
    }
    const Metrics m = metrics(size(), m_host->mediaControlsVisible());
    // Both setters run before the heights are read below, so the rows are measured with the new
    // font sizes and mode.
    m_text->setSizes(m.titleSize, m.artistSize);
    m_transport->setCompact(m.controls == Controls::compactRow);

    // The rows in order, each with its frame's width and height.
    struct Row {
        QWidget* view;
        double width;
        double height;
    };
    std::vector<Row> rows{{m_artwork, m.side, m.side}, {m_text, m.side, double(m_text->heightForWidth(int(m.side)))}};
    if (m.showsBar) {
        rows.push_back({m_bar, m.side, double(PlaybackBar::barHeight)});
    }
    if (m.controls == Controls::row || m.controls == Controls::compactRow) {
        rows.push_back({m_transport, m.controlsWidth, double(m_transport->sizeHint().height())});
    } else if (m.controls == Controls::glyphs) {
        const QSize own = m_compactTransport->sizeHint();
        rows.push_back({m_compactTransport, double(own.width()), double(own.height())});
    }

    // The artwork and text are in the list in every case, so the unsigned size() - 1 cannot wrap.
    double column = topMargin + bottomMargin + spacing * double(rows.size() - 1);
    for (const Row& row : rows) {
        column += row.height;
    }
    // The column sits in the middle of all the space offered.
    double y = (height() - column) / 2 + topMargin;
    for (const Row& row : rows) {
        const double x = (width() - row.width) / 2;
        row.view->setGeometry(qRound(x), qRound(y), qRound(row.width), qRound(row.height));
        y += row.height + spacing;
    }
    m_bar->setVisible(m.showsBar);
    m_transport->setVisible(m.controls == Controls::row || m.controls == Controls::compactRow);
    m_compactTransport->setVisible(m.controls == Controls::glyphs);
}

} // namespace vt
