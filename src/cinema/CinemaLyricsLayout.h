#pragma once

#include "CinemaGlide.h"
#include "CinemaMetrics.h"

#include <QWidget>

namespace vt {

class Accessibility;
class CinemaArtwork;
class CinemaHost;
class Clock;
class FrameClock;
class LyricViewHost;
class LyricsStack;
class PlaybackBar;
class ResponsiveHoverTransport;
class TrackMetaView;

// The cinema view's lyrics layout: the artwork, the track text, the controls
// (the playback bar over the transport) and the lyric column, placed by
// CinemaReflowLayout. Between the collapsed and the immersive arrangement it
// glides, and the controls fade with it.
class CinemaLyricsLayout final : public QWidget {
public:
    static constexpr double reflowDuration = 0.24;

    CinemaLyricsLayout(CinemaHost& host, LyricViewHost& lyricHost, Clock& clock, FrameClock* frameClock,
                       Accessibility* accessibility, QWidget* parent);

    CinemaArtwork* artwork() const { return m_artwork; }
    TrackMetaView* trackText() const { return m_meta; }
    QWidget* controls() const { return m_controls; }
    PlaybackBar* playbackBar() const { return m_bar; }
    ResponsiveHoverTransport* transport() const { return m_transport; }
    LyricsStack* lyricsStack() const { return m_lyrics; }

    // The immersive blend it stands at now (0 collapsed, 1 expanded).
    double expansion() const { return m_expansion.value(); }
    bool isAnimating() const { return m_expansion.isRunning(); }

    // Takes the composition's sizes; a change between collapsed and
    // immersive glides from `now` when `animate`, else lands at once.
    void compose(const CinemaMetrics& metrics, bool controlsVisible, double now, bool animate);
    // Places the four parts inside `bounds` at the current expansion.
    void reflow(QRectF bounds, bool controlsVisible);
    // Moves the glide to `now`; answers whether one ran.
    bool advance(double now);
    // Shows the controls faded with the expansion, or hides them.
    void fadeControls(bool shown);

private:
    CinemaArtwork* m_artwork;
    TrackMetaView* m_meta;
    QWidget* m_controls;
    PlaybackBar* m_bar;
    ResponsiveHoverTransport* m_transport;
    LyricsStack* m_lyrics;
    CinemaGlide m_expansion{reflowDuration, 0};
};

} // namespace vt
