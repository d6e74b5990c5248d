#pragma once

#include "CinemaHost.h"

#include "core/ChangeCoalescer.h"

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

    // Tests record the opening instead of starting a process.
    void setApplicationOpener(ApplicationOpener opener) { m_opener = std::move(opener); }
    // Launches a desktop entry with `gio launch`, an argument vector and no shell.
    static void launchDesktopEntry(const QUrl& entry);

private:
    PlayerModel& m_model;
    Clock& m_clock;
    ChangeCoalescer m_changes;
    ApplicationOpener m_opener = &PlayerCinemaHost::launchDesktopEntry;
};

} // namespace vt
