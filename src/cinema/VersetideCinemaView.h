#pragma once

#include "CinemaGlide.h"
#include "CinemaHoverStrip.h"
#include "CinemaLyricsLayout.h"
#include "CinemaMetrics.h"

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
class CinemaBlurredBand;
class CinemaHost;
class Clock;
class FrameClock;
class FrameClockSubscription;
class LyricViewHost;
class LyricsStack;
class PlaybackBar;
class PlayerArtworkBackground;
class ResponsiveHoverTransport;
class StillLayerEffect;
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
    using Metrics = CinemaMetrics;
    Metrics metrics(QSizeF size) const;

    static constexpr double hoverDuration = CinemaHoverStrip::hoverDuration;
    static constexpr double reflowDuration = CinemaLyricsLayout::reflowDuration;
    static constexpr double modeDuration = 0.28;

    explicit VersetideCinemaView(Hosts hosts, QWidget* parent = nullptr, FrameClock* clock = nullptr,
                                 Accessibility* accessibility = nullptr);
    ~VersetideCinemaView() override;

    // Where the pointer is on the screen; tests give their own.
    void setPointerSource(std::function<QPoint()> source) { m_pointer = std::move(source); }

    Composition composition() const;
    bool hoveringBottom() const { return m_strip->hovering(); }
    void setHoveringBottom(bool hovering);
    // The immersive blend the layout stands at now (0 collapsed, 1 expanded).
    double expansion() const { return m_lyricsLayout->expansion(); }
    // The strip's transport and the band, 0 hidden to 1 shown.
    double transportOpacity() const { return m_strip->shown(); }
    // The opacity of the main content after a lyrics toggle.
    double contentOpacity() const { return m_content.value(); }

    PlayerArtworkBackground* background() const { return m_background; }
    WidgetModeClickArea* clickArea() const { return m_clickArea; }
    QWidget* mainGroup() const { return m_main; }
    QWidget* lyricsLayout() const { return m_lyricsLayout; }
    CinemaArtwork* artwork() const { return m_lyricsLayout->artwork(); }
    TrackMetaView* trackText() const { return m_lyricsLayout->trackText(); }
    QWidget* controlsBlock() const { return m_lyricsLayout->controls(); }
    PlaybackBar* playbackBar() const { return m_lyricsLayout->playbackBar(); }
    ResponsiveHoverTransport* blockTransport() const { return m_lyricsLayout->transport(); }
    LyricsStack* lyricsStack() const { return m_lyricsLayout->lyricsStack(); }
    ArtworkOnlyView* artworkOnly() const { return m_artworkOnly; }
    CinemaArtwork* fullArtwork() const { return m_fullArtwork; }
    QWidget* band() const;
    QWidget* strip() const { return m_strip; }
    // The band's opacity, 0 hidden to 1 shown.
    double bandOpacity() const;
    ResponsiveHoverTransport* stripTransport() const { return m_strip->transport(); }

    // The layers the still views are composited into; none while the views
    // paint themselves, as tests compare them with it off.
    StillLayerEffect* stillLayer() const;
    void setStillLayer(bool composited);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void evaluate();
    void place();
    void tick(double now);
    void updateAnimating();
    bool reduceMotion() const;

    CinemaHost& m_host;
    QPointer<FrameClock> m_frameClock;
    QPointer<Accessibility> m_accessibility;
    std::function<QPoint()> m_pointer;
    std::unique_ptr<FrameClockSubscription> m_animation;

    PlayerArtworkBackground* m_background;
    WidgetModeClickArea* m_clickArea;
    QWidget* m_main;
    CinemaLyricsLayout* m_lyricsLayout;
    ArtworkOnlyView* m_artworkOnly;
    CinemaArtwork* m_fullArtwork;
    CinemaBlurredBand* m_band;
    CinemaHoverStrip* m_strip;

    Metrics m_metrics;
    bool m_evaluated = false;
    bool m_shown = false;
    bool m_lastShowLyrics = true;
    // The main content fading in after a lyrics toggle.
    CinemaGlide m_content{modeDuration, 1};
};

} // namespace vt
