#pragma once

#include "cinema/CinemaHost.h"
#include "platform/FrameClock.h"

#include <QList>

namespace vt::test {

// A cinema host whose values the test sets; `notify()` announces them.
// Commands, seeks and application openings are recorded. Like the model, it
// drops a command without a song or while one is in flight. (No Q_OBJECT:
// the shared test library must not need the cinema library's meta-objects.)
class FakeCinemaHost final : public CinemaHost {
public:
    const std::optional<MusicSnapshot>& snapshot() const override { return song; }
    bool isPlaying() const override { return song && song->isPlaying; }
    bool widgetVisible() const override { return visible; }
    bool commandInFlight() const override { return inFlight; }
    bool mediaControlsVisible() const override { return controlsVisible; }
    QString title() const override { return song ? song->title : QStringLiteral("Versetide"); }
    QString artist() const override { return song ? song->artist : QString(); }
    QString repeatDescription() const override;
    const std::optional<QImage>& artwork() const override { return image; }
    std::optional<QUrl> playingApplicationURL() const override { return application; }
    double now() const override { return frameClock ? frameClock->now() : clock; }
    double interpolatedPosition(double instant) const override;
    void perform(Command command) override;
    void seek(double fraction) override { seeks.append(fraction); }
    void openApplication(const QUrl& url) override { opened.append(url); }
    bool showLyrics() const override { return lyricsShown; }
    void setShowLyrics(bool show) override { lyricsShown = show; }
    void setMediaControlsVisible(bool visible) override { controlsVisible = visible; }
    const PlaybackPresentation& presentation() const override { return shownPresentation; }
    bool hasLyricLines() const override { return lyricLines; }
    PlayerLayoutMode effectiveLayoutMode() const override { return layout; }
    void selectLayout(PlayerLayoutMode mode) override { layout = mode; }
    void cycleWidgetMode() override;
    bool cinemaWindowZoomed() const override { return zoomed; }
    WidgetBackground effectiveWidgetBackground() const override { return background; }
    void setWidgetBackground(WidgetBackground value) override { background = value; }
    DynamicGlassTone dynamicGlassTone() const override { return tone; }
    void setDynamicGlassTone(DynamicGlassTone value) override { tone = value; }
    bool pinned() const override { return pin; }
    void setPinned(bool value) override;
    double cinemaFontScale() const override { return fontScale; }
    void setCinemaFontScale(double scale) override { fontScale = scale; }
    PlayerWindow* window() const override { return playerWindow; }
    QString status() const override { return statusText; }
    bool enabled() const override { return integrationEnabled; }
    void enable() override { ++enables; }
    const std::optional<QString>& playbackError() const override { return error; }
    void clearPlaybackError() override { error.reset(); }

    void notify() { emit changed(); }
    // A playing song of `duration` seconds at `position`, sampled now.
    void play(double duration, double position, bool playing = true);

    std::optional<MusicSnapshot> song;
    bool visible = true;
    bool inFlight = false;
    bool controlsVisible = true;
    std::optional<QImage> image;
    std::optional<QUrl> application;
    // The time: `clock`, or the frame clock's when one is given.
    double clock = 100;
    const FrameClock* frameClock = nullptr;
    double sampledAt = 100;

    bool lyricsShown = true;
    PlaybackPresentation shownPresentation = PlaybackPresentation::ready();
    bool lyricLines = true;
    PlayerLayoutMode layout = PlayerLayoutMode::full;
    int layoutCycles = 0;
    bool zoomed = false;
    WidgetBackground background = WidgetBackground::dynamic;
    DynamicGlassTone tone = DynamicGlassTone::black;
    bool pin = true;
    // How often the pin was set (and so applied).
    int pinApplications = 0;
    double fontScale = 1;
    PlayerWindow* playerWindow = nullptr;
    QString statusText = QStringLiteral("Open your music player and start a song.");
    bool integrationEnabled = true;
    int enables = 0;
    std::optional<QString> error;

    QList<Command> commands;
    QList<double> seeks;
    QList<QUrl> opened;
};

} // namespace vt::test
