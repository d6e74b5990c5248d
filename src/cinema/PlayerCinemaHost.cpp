#include "PlayerCinemaHost.h"

#include "core/Clock.h"
#include "model/PlayerModel.h"

#include <QFileInfo>
#include <QProcess>

namespace vt {

PlayerCinemaHost::PlayerCinemaHost(PlayerModel& model, Clock& clock, QObject* parent)
    : CinemaHost(parent), m_model(model), m_clock(clock), m_changes([this] { emit changed(); })
{
    for (auto signal : {&PlayerModel::snapshotChanged, &PlayerModel::sleepingChanged,
                        &PlayerModel::widgetVisibleChanged, &PlayerModel::commandInFlightChanged,
                        &PlayerModel::mediaControlsVisibleChanged, &PlayerModel::artworkChanged,
                        &PlayerModel::playbackJumpRevisionChanged}) {
        connect(&model, signal, &m_changes, &ChangeCoalescer::schedule);
    }
}

const std::optional<MusicSnapshot>& PlayerCinemaHost::snapshot() const
{
    return m_model.snapshot();
}

bool PlayerCinemaHost::isPlaying() const
{
    return m_model.isPlaying();
}

bool PlayerCinemaHost::widgetVisible() const
{
    return m_model.widgetVisible();
}

bool PlayerCinemaHost::commandInFlight() const
{
    return m_model.commandInFlight();
}

bool PlayerCinemaHost::mediaControlsVisible() const
{
    return m_model.mediaControlsVisible();
}

QString PlayerCinemaHost::title() const
{
    return m_model.title();
}

QString PlayerCinemaHost::artist() const
{
    return m_model.artist();
}

QString PlayerCinemaHost::repeatDescription() const
{
    return m_model.repeatDescription();
}

const std::optional<QImage>& PlayerCinemaHost::artwork() const
{
    return m_model.artwork();
}

std::optional<QUrl> PlayerCinemaHost::playingApplicationURL() const
{
    return m_model.playingApplicationURL();
}

double PlayerCinemaHost::now() const
{
    return m_clock.now();
}

double PlayerCinemaHost::interpolatedPosition(double instant) const
{
    return m_model.interpolatedPosition(instant);
}

void PlayerCinemaHost::perform(Command command)
{
    m_model.perform(command);
}

void PlayerCinemaHost::seek(double fraction)
{
    m_model.seek(fraction);
}

void PlayerCinemaHost::openApplication(const QUrl& application)
{
    if (m_opener) {
        m_opener(application);
    }
}

void PlayerCinemaHost::launchDesktopEntry(const QUrl& entry)
{
    // Only an installed desktop entry, never an address from elsewhere.
    const QString path = entry.isLocalFile() ? entry.toLocalFile() : QString();
    if (!path.endsWith(QLatin1StringView(".desktop")) || !QFileInfo(path).isFile()) {
        return;
    }
    // A failure to open is not reported, as nothing waits for it.
    QProcess::startDetached(QStringLiteral("gio"), {QStringLiteral("launch"), path});
}

} // namespace vt
