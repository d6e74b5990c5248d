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

    QList<Command> commands;
    QList<double> seeks;
    QList<QUrl> opened;
};

} // namespace vt::test
