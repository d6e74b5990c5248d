#pragma once

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

namespace vt {

class Accessibility;
class CinemaArtwork;
class CinemaHost;
class CinemaTransportControls;
class CompactCinemaTransport;
class FrameClock;
class PlaybackBar;
class TrackMetaView;

// The player without lyrics: one centred column of the artwork button, the
// title and artist, the playback bar when the window is roomy, and the
// transport when media controls are shown. Every size follows from the space
// offered; it draws no background of its own.
class ArtworkOnlyView : public QWidget {
    Q_OBJECT
public:
    enum class Controls { none, row, compactRow, glyphs };

    // The column's measures for an offered size.
    struct Metrics {
        bool roomy = false;
        double reserve = 0;
        double side = 0;
        double titleSize = 0;
        double artistSize = 0;
        bool showsBar = false;
        Controls controls = Controls::none;
        // The transport row's frame width (row and compactRow).
        double controlsWidth = 0;
    };
    static Metrics metrics(QSizeF size, bool controlsVisible);

    static constexpr double spacing = 18;
    static constexpr double topMargin = 24;
    static constexpr double bottomMargin = 28;

    ArtworkOnlyView(CinemaHost& host, FrameClock* clock = nullptr, Accessibility* accessibility = nullptr,
                    QWidget* parent = nullptr);

    CinemaArtwork* artwork() const { return m_artwork; }
    TrackMetaView* trackText() const { return m_text; }
    PlaybackBar* playbackBar() const { return m_bar; }
    CinemaTransportControls* transport() const { return m_transport; }
    CompactCinemaTransport* compactTransport() const { return m_compactTransport; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QPointer<CinemaHost> m_host;
    CinemaArtwork* m_artwork;
    TrackMetaView* m_text;
    PlaybackBar* m_bar;
    CinemaTransportControls* m_transport;
    CompactCinemaTransport* m_compactTransport;
};

} // namespace vt
