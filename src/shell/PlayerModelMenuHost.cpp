/*
 * Answers the menu's questions from the player model and passes its commands on, either to the
 * model or to the callbacks the application supplied. The model is held weakly: once it is
 * destroyed, the queries report no song, not playing and no window, and its commands do nothing.
 */
#include "PlayerModelMenuHost.h"

#include "model/PlayerModel.h"

#include <QCoreApplication>

namespace vt {

PlayerModelMenuHost::PlayerModelMenuHost(PlayerModel& model, Application application, QObject* parent)
    : PlayerMenuHost(parent), m_model(&model), m_application(std::move(application)),
      m_changes([this] { emit changed(); })
{
    // The three signals share one coalescer, so a song change and a window change close together
    // can reach the menu as one update.
    for (auto signal : {&PlayerModel::snapshotChanged, &PlayerModel::sleepingChanged, &PlayerModel::windowChanged}) {
        connect(&model, signal, &m_changes, &ChangeCoalescer::schedule);
    }
}

const std::optional<MusicSnapshot>& PlayerModelMenuHost::snapshot() const
{
    // Static because the function returns a reference, which must outlive the call even without a
    // model.
    static const std::optional<MusicSnapshot> none;
    return m_model ? m_model->snapshot() : none;
}

bool PlayerModelMenuHost::isPlaying() const
{
    return m_model && m_model->isPlaying();
}

bool PlayerModelMenuHost::hasPlayerWindow() const
{
    return m_model && m_model->window();
}

void PlayerModelMenuHost::perform(Command command)
{
    if (m_model) {
        m_model->perform(command);
    }
}

void PlayerModelMenuHost::showPlayer()
{
    if (m_model) {
        m_model->showPlayer();
    }
}

void PlayerModelMenuHost::openWindow(const QString& identifier)
{
    // Calling an empty std::function throws, so a callback that was not given is skipped.
    if (m_application.openWindow) {
        m_application.openWindow(identifier);
    }
}

void PlayerModelMenuHost::activate()
{
    if (m_application.activate) {
        m_application.activate();
    }
}

void PlayerModelMenuHost::terminate()
{
    if (m_application.terminate) {
        m_application.terminate();
    } else {
        QCoreApplication::quit();
    }
}

} // namespace vt
