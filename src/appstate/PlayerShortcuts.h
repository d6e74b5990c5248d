#pragma once

#include "PlayerShortcutAction.h"
#include "PlayerShortcutBinding.h"

#include "platform/X11KeyRepeat.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QKeyEvent;
class QWindow;

namespace vt {

class PlayerModel;
class UserDefaults;

// The user's keyboard shortcuts for the player actions: the bindings, kept
// as JSON in the settings; recording a new one from the next key press; and
// the key monitor that runs an action when its shortcut is pressed in one
// of the application's windows, once per physical press however long the
// key is held. Main thread only.
class PlayerShortcuts : public QObject {
    Q_OBJECT
public:
    static constexpr const char* storageKey = "playerShortcutBindings.v1";
    // Keyed by the action's raw value; an action missing has no shortcut.
    using Bindings = QMap<QString, PlayerShortcutBinding>;

    // Starts from the defaults, then the stored bindings; writes nothing.
    explicit PlayerShortcuts(UserDefaults& defaults, QObject* parent = nullptr);

    static Bindings defaultBindings();
    // The stored form, and its strict reading: nothing when any part fails
    // to decode; entries for unknown actions or invalid bindings are dropped.
    static QByteArray encode(const Bindings& bindings);
    static std::optional<Bindings> decode(const QByteArray& data);

    const Bindings& bindings() const { return m_bindings; }
    std::optional<PlayerShortcutBinding> binding(PlayerShortcutAction action) const;

    // The action whose shortcut the next key press records.
    const std::optional<PlayerShortcutAction>& recording() const { return m_recording; }
    void setRecording(std::optional<PlayerShortcutAction> action);
    // The last refusal, for the settings page.
    const std::optional<QString>& message() const { return m_message; }
    void setMessage(const std::optional<QString>& message);

    // Stores the binding unless it is invalid or another action has it;
    // answers whether it was stored.
    bool assign(const PlayerShortcutBinding& binding, PlayerShortcutAction action);
    void clear(PlayerShortcutAction action);
    void reset();
    void save();

    // Installs the key monitor for the model, once; later calls do nothing.
    void start(PlayerModel* player);
    bool isMonitoring() const { return m_monitoring; }

signals:
    void bindingsChanged();
    void recordingChanged();
    void messageChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKeyPress(QWindow& window, const QKeyEvent& event, bool repeat);
    void setBindings(const Bindings& bindings);

    UserDefaults& m_defaults;
    Bindings m_bindings;
    std::optional<PlayerShortcutAction> m_recording;
    std::optional<QString> m_message;
    QPointer<PlayerModel> m_player;
    bool m_monitoring = false;
    // The keys held down now: a press of one of them is a repeat, also where
    // the window system does not say so.
    X11KeyRepeat m_repeats;
};

} // namespace vt
