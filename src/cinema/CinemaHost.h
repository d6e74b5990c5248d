#pragma once

#include "artwork/WidgetBackground.h"
#include "core/MusicSnapshot.h"
#include "core/PlaybackPresentation.h"
#include "core/PlayerLayoutMode.h"
#include "playback/SystemMediaTransport.h"

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <optional>

namespace vt {

class PlayerWindow;

// What the player window's content reads of the player model and asks of
// it. `changed` comes once per turn of the event loop however many of the
// model's values changed in it.
class CinemaHost : public QObject {
    Q_OBJECT
public:
    using Command = SystemMediaTransport::Command;
    using QObject::QObject;

    virtual const std::optional<MusicSnapshot>& snapshot() const = 0;
    virtual bool isPlaying() const = 0;
    // The player window can really be seen; refreshes pause while it cannot.
    virtual bool widgetVisible() const = 0;
    virtual bool commandInFlight() const = 0;
    virtual bool mediaControlsVisible() const = 0;
    // The song's title, or the product's name when nothing plays.
    virtual QString title() const = 0;
    // Empty when nothing plays.
    virtual QString artist() const = 0;
    virtual QString repeatDescription() const = 0;
    virtual const std::optional<QImage>& artwork() const = 0;
    virtual std::optional<QUrl> playingApplicationURL() const = 0;

    // The monotonic time of the model's clock and the song position it
    // predicts for an instant of it.
    virtual double now() const = 0;
    virtual double interpolatedPosition(double instant) const = 0;

    // The model drops a command without a song or while one is in flight.
    virtual void perform(Command command) = 0;
    // A fraction of the song; the model clamps it.
    virtual void seek(double fraction) = 0;
    // Brings the application at this address (from playingApplicationURL) forward.
    virtual void openApplication(const QUrl& application) = 0;

    // The song's duration, 0 without a song.
    double duration() const { return snapshot() ? snapshot()->duration : 0; }

    // The window's compositions and its actions menu.
    virtual bool showLyrics() const = 0;
    virtual void setShowLyrics(bool show) = 0;
    virtual void setMediaControlsVisible(bool visible) = 0;
    virtual const PlaybackPresentation& presentation() const = 0;
    virtual bool hasLyricLines() const = 0;
    virtual PlayerLayoutMode effectiveLayoutMode() const = 0;
    virtual void selectLayout(PlayerLayoutMode mode) = 0;
    virtual void cycleWidgetMode() = 0;
    // The player window is in full screen.
    virtual bool cinemaWindowZoomed() const = 0;
    virtual WidgetBackground effectiveWidgetBackground() const = 0;
    virtual void setWidgetBackground(WidgetBackground background) = 0;
    virtual DynamicGlassTone dynamicGlassTone() const = 0;
    virtual void setDynamicGlassTone(DynamicGlassTone tone) = 0;
    virtual bool pinned() const = 0;
    // Stores the pin and applies it to the window.
    virtual void setPinned(bool pinned) = 0;
    virtual double cinemaFontScale() const = 0;
    virtual void setCinemaFontScale(double scale) = 0;
    // The floating player window; none before the shell adopts it.
    virtual PlayerWindow* window() const = 0;

    // The empty state and the playback alert.
    virtual QString status() const = 0;
    virtual bool enabled() const = 0;
    virtual void enable() = 0;
    virtual const std::optional<QString>& playbackError() const = 0;
    virtual void clearPlaybackError() = 0;

    // The window shows the artwork alone at this size.
    bool usesFullArtwork(QSizeF size) const;

signals:
    void changed();
};

} // namespace vt
