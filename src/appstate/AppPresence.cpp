/*
 * Loads and stores the choice of tray, taskbar or both and turns it into an activation policy.
 * Construction only reads, so apply() has to be called for the loaded choice to take effect. The
 * tray switch has no state of its own: it reads and writes the same choice.
 */
#include "AppPresence.h"

#include "core/UserDefaults.h"

namespace vt {

AppPresence::AppPresence(UserDefaults& defaults, ActivationPolicy& policy, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_policy(policy)
{
    const std::optional<QString> stored = defaults.string(QString::fromLatin1(locationKey));
    m_location = stored ? fromRaw<AppLocation>(*stored).value_or(AppLocation::both) : AppLocation::both;
}

void AppPresence::setLocation(AppLocation location)
{
    const bool changed = location != m_location;
    m_location = location;
    m_defaults.set(QString::fromLatin1(locationKey), rawValue(location));
    apply();
    if (changed) {
        emit locationChanged();
    }
}

void AppPresence::apply()
{
    const bool trayOnly = m_location == AppLocation::menuBar && m_policy.systemTrayAvailable();
    m_policy.setPolicy(trayOnly ? ActivationPolicy::Policy::accessory : ActivationPolicy::Policy::regular);
}

bool AppPresence::menuBarInserted() const
{
    return m_location != AppLocation::dock;
}

void AppPresence::setMenuBarInserted(bool inserted)
{
    // Without this, asking for the tray item while the choice is the tray alone would change it to
    // both.
    if (inserted == menuBarInserted()) {
        return;
    }
    setLocation(inserted ? AppLocation::both : AppLocation::dock);
}

} // namespace vt
