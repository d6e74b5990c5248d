// What sets the engine in motion: the start-up mode, the polling that runs a
// pass twice a second, and recovery after sleep or a network outage.

#include "PlayerModel.h"
#include "PlayerRecovery.h"

namespace vt {

namespace {

constexpr double pollingInterval = 0.5;

} // namespace

// Only the first call has an effect; later ones return the mode already chosen, whatever their
// options. Idle wins over preview, and only live mode starts the account, recovery and polling.
StartupMode PlayerModel::start(const StartupOptions& options)
{
    if (m_started) {
        return m_startupMode;
    }
    m_started = true;
    if (options.arguments.contains(QStringLiteral("--idle-preview")) || options.idlePreviewKey) {
        m_startupMode = StartupMode::idle;
    } else if (!options.preview && !options.arguments.contains(QStringLiteral("--preview"))) {
        m_startupMode = StartupMode::live;
        if (m_services.startAccount) {
            m_services.startAccount();
        }
        m_recovery = std::make_unique<PlayerRecovery>(*this, options.power, options.network);
        m_polling = true;
        // The first pass begins within this call; the dropped task then keeps running until
        // m_lifetime is cancelled or the model is gone.
        pollingLoop(QPointer<PlayerModel>(this), m_lifetime);
    } else {
        m_startupMode = StartupMode::preview;
        installPreview(options.arguments);
    }
    return m_startupMode;
}

QCoro::Task<void> PlayerModel::pollingLoop(QPointer<PlayerModel> model, CancelToken token)
{
    Clock& clock = model->m_clock;
    while (!token.isCancelled() && model) {
        auto pass = model->refresh();
        co_await std::move(pass);
        if (token.isCancelled()) {
            co_return;
        }
        // The pause starts after the pass ends, so a pass of 0.3 seconds puts the starts 0.8
        // seconds apart.
        auto nap = clock.sleep(pollingInterval, token);
        try {
            // A cancelled sleep is swallowed here, and the loop condition then ends the loop.
            co_await std::move(nap);
        } catch (const Cancelled&) {
        }
    }
}

QCoro::Task<void> PlayerModel::recoverPlayback()
{
    return recoverPass(QPointer<PlayerModel>(this));
}

QCoro::Task<void> PlayerModel::recoverPass(QPointer<PlayerModel> model)
{
    if (!model) {
        co_return;
    }
    // Cleared before refresh(), which does nothing while the model sleeps.
    model->m_sleeping = false;
    emit model->sleepingChanged();
    // Makes the next report reset the clock, since its position cannot be continued from before
    // the pause.
    model->m_needsClockReset = true;
    auto pass = model->refresh();
    co_await std::move(pass);
    if (!model || !model->m_snapshot) {
        co_return;
    }
    // Finished but empty lyrics may be the result of an outage, so they are tried once more.
    if (model->m_presentation == PlaybackPresentation::ready() && model->m_lyrics.lines.isEmpty()) {
        model->reloadLyrics(false);
    }
    if (!model->m_artwork) {
        model->reloadArtwork();
    }
}

} // namespace vt
