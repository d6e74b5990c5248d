#pragma once

#include "core/MusicSnapshot.h"
#include "playback/SystemMediaTransport.h"

#include <QObject>
#include <QString>

#include <optional>

namespace vt {

// What the menu-bar menu reads from the player model and asks of the
// application. `changed` comes once for a burst of model changes.
class PlayerMenuHost : public QObject {
    Q_OBJECT
public:
    using Command = SystemMediaTransport::Command;
    using QObject::QObject;

    virtual const std::optional<MusicSnapshot>& snapshot() const = 0;
    virtual bool isPlaying() const = 0;
    // The floating player panel exists.
    virtual bool hasPlayerWindow() const = 0;

    virtual void perform(Command command) = 0;
    // Shows, deminiaturises and raises the existing panel.
    virtual void showPlayer() = 0;
    // Opens one of the application's windows: "player" or "settings".
    virtual void openWindow(const QString& identifier) = 0;
    // Brings the application to the front, even from behind another one.
    virtual void activate() = 0;
    virtual void terminate() = 0;

signals:
    void changed();
};

} // namespace vt
