/*
 * Keeps the host's playback state in plain fields that a test can set or read. play() installs a
 * snapshot and stamps it with the host's time, and interpolatedPosition() counts on from that
 * stamp.
 */
#include "FakeCinemaHost.h"

namespace vt::test {

QString FakeCinemaHost::repeatDescription() const
{
    if (song && song->repeatOne) {
        return QStringLiteral("Repeat one");
    }
    return song && song->repeatEnabled ? QStringLiteral("Repeat all") : QStringLiteral("Repeat off");
}

double FakeCinemaHost::interpolatedPosition(double instant) const
{
    if (!song) {
        return 0;
    }
    // A position of 10 sampled at 100 gives 13 at instant 103 while playing, and 10 while paused.
    // A duration of 12 caps the 13 at 12; a duration of zero sets no cap.
    double position = song->position + (song->isPlaying ? instant - sampledAt : 0);
    if (song->duration > 0) {
        position = std::min(position, song->duration);
    }
    return position;
}

void FakeCinemaHost::perform(Command command)
{
    if (!song || inFlight) {
        return;
    }
    commands.append(command);
}

void FakeCinemaHost::cycleWidgetMode()
{
    ++layoutCycles;
    layout = layout == PlayerLayoutMode::full ? PlayerLayoutMode::compact : PlayerLayoutMode::full;
}

void FakeCinemaHost::setPinned(bool value)
{
    pin = value;
    ++pinApplications;
}

void FakeCinemaHost::play(double duration, double position, bool playing)
{
    MusicSnapshot s;
    s.source = PlaybackSource::system;
    s.trackID = QStringLiteral("track");
    s.title = QStringLiteral("A Song");
    s.artist = QStringLiteral("An Artist");
    s.duration = duration;
    s.position = position;
    s.isPlaying = playing;
    song = s;
    sampledAt = now();
}

} // namespace vt::test
