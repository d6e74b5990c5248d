#pragma once

#include "CinemaHost.h"

#include "core/ChangeCoalescer.h"
#include "platform/PlayerApplicationOpener.h"

#include <QPointer>

#include <functional>

namespace vt {

class Clock;
class PlayerModel;

// The cinema views' host over the live player model: the model's change
// signals of one turn arrive as one `changed`.
class PlayerCinemaHost final : public CinemaHost {
    Q_OBJECT
public:
    // Opens an installed application from its desktop entry's file URL.
    using ApplicationOpener = std::function<void(const QUrl&)>;

    PlayerCinemaHost(PlayerModel& model, Clock& clock, QObject* parent = nullptr);

    const std::optional<MusicSnapshot>& snapshot() const override;
    bool isPlaying() const override;
    bool widgetVisible() const override;
    bool commandInFlight() const override;
    bool mediaControlsVisible() const override;
    QString title() const override;
    QString artist() const override;
    QString repeatDescription() const override;
    const std::optional<QImage>& artwork() const override;
    std::optional<QUrl> playingApplicationURL() const override;
    double now() const override;
    double interpolatedPosition(double instant) const override;
    void perform(Command command) override;
    void seek(double fraction) override;
    void openApplication(const QUrl& application) override;
    bool showLyrics() const override;
    void setShowLyrics(bool show) override;
    void setMediaControlsVisible(bool visible) override;
    const PlaybackPresentation& presentation() const override;
    bool hasLyricLines() const override;
    PlayerLayoutMode effectiveLayoutMode() const override;
    void selectLayout(PlayerLayoutMode mode) override;
    void cycleWidgetMode() override;
    bool cinemaWindowZoomed() const override;
    WidgetBackground effectiveWidgetBackground() const override;
    void setWidgetBackground(WidgetBackground background) override;
    DynamicGlassTone dynamicGlassTone() const override;
    void setDynamicGlassTone(DynamicGlassTone tone) override;
    bool pinned() const override;
    void setPinned(bool pinned) override;
    double cinemaFontScale() const override;
    void setCinemaFontScale(double scale) override;
    PlayerWindow* window() const override;
    QString status() const override;
    bool enabled() const override;
    void enable() override;
    const std::optional<QString>& playbackError() const override;
    void clearPlaybackError() override;

    // Tests record the opening instead of raising or starting a player.
    void setApplicationOpener(ApplicationOpener opener) { m_opener = std::move(opener); }

private:
    PlayerModel& m_model;
    Clock& m_clock;
    ChangeCoalescer m_changes;
    // The player's MPRIS Raise, else its desktop entry launched.
    ApplicationOpener m_opener = [](const QUrl& entry) { PlayerApplicationOpener::system().open(entry); };
};

} // namespace vt
