#pragma once

#include "core/EnumText.h"
#include "platform/ActivationPolicy.h"

#include <QObject>

namespace vt {

class UserDefaults;

// Where the application shows itself: the tray ("menu bar"), the taskbar
// ("dock"), or both.
enum class AppLocation { menuBar, dock, both };

template <>
struct EnumText<AppLocation> {
    static constexpr std::array<std::pair<AppLocation, const char*>, 3> cases{{
        {AppLocation::menuBar, "menuBar"},
        {AppLocation::dock, "dock"},
        {AppLocation::both, "both"},
    }};
};

// The stored presence choice and the activation policy it gives.
class AppPresence : public QObject {
    Q_OBJECT
    Q_PROPERTY(vt::AppLocation location READ location WRITE setLocation NOTIFY locationChanged)
    Q_PROPERTY(bool menuBarInserted READ menuBarInserted WRITE setMenuBarInserted NOTIFY locationChanged)

public:
    static constexpr const char* locationKey = "appLocation";

    // Reads the stored choice (both when missing or unknown); applies nothing.
    AppPresence(UserDefaults& defaults, ActivationPolicy& policy, QObject* parent = nullptr);

    AppLocation location() const { return m_location; }
    // Every assignment, also of the same value, stores and applies.
    void setLocation(AppLocation location);

    // Accessory for the tray alone, regular otherwise. Without a system tray
    // the taskbar entry stays, so the player can always be reached; the
    // stored choice is left as it is.
    void apply();

    // The tray item's presence: shown unless the choice is the taskbar alone.
    bool menuBarInserted() const;
    // Removing the tray item leaves the taskbar; adding it gives both.
    void setMenuBarInserted(bool inserted);

signals:
    void locationChanged();

private:
    UserDefaults& m_defaults;
    ActivationPolicy& m_policy;
    AppLocation m_location = AppLocation::both;
};

} // namespace vt
