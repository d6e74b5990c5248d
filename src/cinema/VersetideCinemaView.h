#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>

namespace vt {

class Accessibility;
class ArtworkOnlyView;
class BackgroundHost;
class CinemaArtwork;
class CinemaHost;
class Clock;
class FrameClock;
class FrameClockSubscription;
class LyricViewHost;
class LyricsStack;
class PlaybackBar;
class PlayerArtworkBackground;
class ResponsiveHoverTransport;
class TrackMetaView;
class WidgetModeClickArea;

// The player's main view while a song is reported. From the window's size
// and a few model flags it shows one of four compositions: the immersive
// lyrics layout (large artwork beside the lyrics, the controls under the
// artwork), the collapsed one (a small artwork and the title over the
// lyrics), the artwork-only column, or the cover filling the window. In the
// collapsed and full-artwork compositions the transport lives in a bottom
// strip that fades in while the pointer is over it; over the full cover a
// blurred band of it fades in behind the transport. A plain click on the
// background switches the layout mode. Changes glide, except under Reduce
// Motion.
class VersetideCinemaView : public QWidget {
    Q_OBJECT
public:
    struct Hosts {
        CinemaHost& cinema;
        BackgroundHost& background;
        LyricViewHost& lyrics;
        // The model's clock, for the lyric column's timing.
        Clock& clock;
    };

    enum class Composition { immersive, collapsed, artworkOnly, fullArtwork };

    // The sizes of the current composition, from the view's size W x H.
    struct Metrics {
        bool fullArtwork = false;
        bool lyricsLayout = false;
        bool immersive = false;
        double side = 0;
        double titleSize = 0;
        double artistSize = 0;
        double stripHeight = 0;
        double stripInset = 0;
        bool hasStrip = false;
        bool hasBand = false;
    };
    Metrics metrics(QSizeF size) const;

    static constexpr double hoverDuration = 0.22;
    static constexpr double reflowDuration = 0.24;
    static constexpr double modeDuration = 0.28;

    explicit VersetideCinemaView(Hosts hosts, QWidget* parent = nullptr, FrameClock* clock = nullptr,
                                 Accessibility* accessibility = nullptr);
    ~VersetideCinemaView() override;

    // Where the pointer is on the screen; tests give their own.
    void setPointerSource(std::function<QPoint()> source) { m_pointer = std::move(source); }

    Composition composition() const;
    bool hoveringBottom() const { return m_hovering; }
    void setHoveringBottom(bool hovering);
    // The immersive blend the layout stands at now (0 collapsed, 1 expanded).
    double expansion() const { return m_expansion; }
    // The strip's transport and the band, 0 hidden to 1 shown.
    double transportOpacity() const { return m_hoverShown; }
    // The opacity of the main content after a lyrics toggle.
    double contentOpacity() const { return m_contentShown; }

    PlayerArtworkBackground* background() const { return m_background; }
    WidgetModeClickArea* clickArea() const { return m_clickArea; }
    QWidget* mainGroup() const { return m_main; }
    QWidget* lyricsLayout() const { return m_lyricsLayout; }
    CinemaArtwork* artwork() const { return m_artwork; }
    TrackMetaView* trackText() const { return m_meta; }
    QWidget* controlsBlock() const { return m_controls; }
    PlaybackBar* playbackBar() const { return m_bar; }
    ResponsiveHoverTransport* blockTransport() const { return m_blockTransport; }
    LyricsStack* lyricsStack() const { return m_lyrics; }
    ArtworkOnlyView* artworkOnly() const { return m_artworkOnly; }
    CinemaArtwork* fullArtwork() const { return m_fullArtwork; }
    QWidget* band() const;
    QWidget* strip() const;
    // The band's opacity, 0 hidden to 1 shown.
    double bandOpacity() const;
    ResponsiveHoverTransport* stripTransport() const { return m_stripTransport; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class HoverStrip;
    class BlurredBand;

    void evaluate();
    void place();
    void tick(double now);
    void updateAnimating();
    void applyOpacity(QWidget* widget, double opacity);
    bool reduceMotion() const;

    CinemaHost& m_host;
    LyricViewHost& m_lyricHost;
    QPointer<FrameClock> m_frameClock;
    QPointer<Accessibility> m_accessibility;
    std::function<QPoint()> m_pointer;
    std::unique_ptr<FrameClockSubscription> m_animation;

    PlayerArtworkBackground* m_background;
    WidgetModeClickArea* m_clickArea;
    QWidget* m_main;
    QWidget* m_lyricsLayout;
    CinemaArtwork* m_artwork;
    TrackMetaView* m_meta;
    QWidget* m_controls;
    PlaybackBar* m_bar;
    ResponsiveHoverTransport* m_blockTransport;
    LyricsStack* m_lyrics;
    ArtworkOnlyView* m_artworkOnly;
    CinemaArtwork* m_fullArtwork;
    BlurredBand* m_band;
    HoverStrip* m_strip;
    ResponsiveHoverTransport* m_stripTransport;

    Metrics m_metrics;
    bool m_evaluated = false;
    bool m_shown = false;
    bool m_hovering = false;
    bool m_stripPresent = false;
    bool m_lastShowLyrics = true;

    // Animations: value now, where it started, its target and start time.
    double m_expansion = 0;
    double m_expansionFrom = 0;
    double m_expansionTarget = 0;
    double m_expansionStart = -1;
    double m_hoverShown = 0;
    double m_hoverFrom = 0;
    double m_hoverStart = -1;
    double m_contentShown = 1;
    double m_contentStart = -1;
};

} // namespace vt
