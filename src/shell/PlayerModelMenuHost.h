#pragma once

#include "PlayerMenuHost.h"

#include "core/ChangeCoalescer.h"

#include <QPointer>

#include <functional>

namespace vt {

class PlayerModel;

// The menu's host over the real model. What only the application can do,
// opening its windows, coming to the front and quitting, it is given.
class PlayerModelMenuHost final : public PlayerMenuHost {
    Q_OBJECT
public:
    struct Application {
        std::function<void(const QString& identifier)> openWindow;
        std::function<void()> activate;
        // Quits the event loop when not given.
        std::function<void()> terminate;
    };

    PlayerModelMenuHost(PlayerModel& model, Application application, QObject* parent = nullptr);

    const std::optional<MusicSnapshot>& snapshot() const override;
    bool isPlaying() const override;
    bool hasPlayerWindow() const override;
    void perform(Command command) override;
    void showPlayer() override;
    void openWindow(const QString& identifier) override;
    void activate() override;
    void terminate() override;

private:
    QPointer<PlayerModel> m_model;
    Application m_application;
    ChangeCoalescer m_changes;
};

} // namespace vt
