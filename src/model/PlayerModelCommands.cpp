// Transport commands for the playing player, and the small adapter the
// window's views read the current song through.

#include "PlayerModel.h"

#include "core/Logging.h"
#include "core/UserError.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// Runs transport commands one at a time. perform() claims the in-flight flag and starts
// runCommand(), which sends the snapshot it was given, then refreshes the model three times and
// clears the flag; a failed send stores its text as the playback error and clears it at once.
// seek() turns a fraction into a position and goes through the same gate. The getters read the
// current snapshot and have answers for when there is none.
QString failureText(const std::exception& failure)
{
    if (const auto* user = dynamic_cast<const UserError*>(&failure)) {
        return user->message();
    }
    return QString::fromUtf8(failure.what());
}

} // namespace

void PlayerModel::perform(Command command, std::optional<double> position)
{
    // A request made while another is in flight is dropped, not queued, and that includes the
    // refreshes that follow the send.
    if (!m_snapshot || m_commandInFlight) {
        return;
    }
    m_commandInFlight = true;
    emit commandInFlightChanged();
    runCommand(QPointer<PlayerModel>(this), command, *m_snapshot, position, m_lifetime);
}

QCoro::Task<void> PlayerModel::runCommand(QPointer<PlayerModel> model, Command command, MusicSnapshot snapshot,
                                          std::optional<double> position, CancelToken token)
{
    // Read from the model before the first suspension, because the model may be destroyed while
    // the coroutine waits.
    const auto send = model->m_services.sendCommand;
    Clock& clock = model->m_clock;
    std::optional<QString> failure;
    try {
        if (!send) {
            throw UserError(QStringLiteral("Playback commands are unavailable."));
        }
        auto sending = send(command, std::move(snapshot), position);
        co_await std::move(sending);
    } catch (const std::exception& error) {
        failure = failureText(error);
        qCWarning(vtModel).noquote() << "command failed:" << *failure;
    }
    if (token.isCancelled() || !model) {
        co_return;
    }
    if (failure) {
        model->setPlaybackError(failure);
        model->m_commandInFlight = false;
        emit model->commandInFlightChanged();
        co_return;
    }
    if (position) {
        model->m_pendingSeek = true;
    }

    // The player settles over a moment: look at once and twice more.
    for (const double pause : {0.0, 0.2, 0.35}) {
        if (pause > 0) {
            auto nap = clock.sleep(pause, token);
            try {
                // A cancelled sleep is swallowed here; the token check below decides whether to go
                // on.
                co_await std::move(nap);
            } catch (const Cancelled&) {
            }
        }
        // Repeated after each wait, since the QPointer turns null if the model is destroyed
        // meanwhile. The pauses add up, so the last refresh starts at least 0.55 after the first.
        if (token.isCancelled() || !model) {
            co_return;
        }
        auto pass = model->refresh();
        co_await std::move(pass);
        if (token.isCancelled() || !model) {
            co_return;
        }
    }
    model->m_commandInFlight = false;
    emit model->commandInFlightChanged();
}

void PlayerModel::seek(double fraction)
{
    // NaN fails the comparison and becomes 0. With a duration of 214, 0.25 gives 53.5 and 1.5
    // gives 214.
    const double clamped = fraction >= 0 ? std::min(fraction, 1.0) : 0.0;
    const double target = clamped * (m_snapshot ? m_snapshot->duration : 0.0);
    // An infinite or NaN duration makes the target non-finite, and then no command is sent.
    if (std::isfinite(target)) {
        perform(Command::seek, std::max(target, 0.0));
    }
}

void PlayerModel::adjustCinemaFontSize(double step)
{
    // A step of exactly 0 resets the scale to 1.0. Otherwise the sum is held within 0.6 to 1.8, so
    // 1.75 plus 0.1 gives 1.8.
    setCinemaFontScale(step == 0 ? 1.0 : std::min(std::max(m_cinemaFontScale + step, 0.6), 1.8));
}

QString PlayerModel::title() const
{
    return m_snapshot ? m_snapshot->title : QStringLiteral("Versetide");
}

QString PlayerModel::artist() const
{
    if (!m_snapshot) {
        return {};
    }
    if (m_services.accountMatchingArtists) {
        if (auto artists = m_services.accountMatchingArtists(*m_snapshot)) {
            return *artists;
        }
    }
    return m_snapshot->artist;
}

QString PlayerModel::repeatDescription() const
{
    // Tested first, so repeat one wins when both flags are set.
    if (m_snapshot && m_snapshot->repeatOne) {
        return QStringLiteral("Repeat one");
    }
    if (m_snapshot && m_snapshot->repeatEnabled) {
        return QStringLiteral("Repeat all");
    }
    return QStringLiteral("Repeat off");
}

} // namespace vt
