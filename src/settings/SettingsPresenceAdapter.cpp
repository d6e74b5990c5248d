/*
 * Translates the choice of location between the page's enum and the application's, in both
 * directions. No copy is held: reads and writes go straight to the AppPresence, which must outlive
 * this adapter.
 */
#include "SettingsPresenceAdapter.h"

#include "appstate/AppPresence.h"

namespace vt {

SettingsPresenceAdapter::SettingsPresenceAdapter(AppPresence& presence, QObject* parent)
    : SettingsPresence(parent), m_presence(presence)
{
    // Signal to signal, so the page also hears of changes made elsewhere.
    connect(&m_presence, &AppPresence::locationChanged, this, &SettingsPresence::locationChanged);
}

SettingsPresence::Location SettingsPresenceAdapter::location() const
{
    switch (m_presence.location()) {
    case AppLocation::menuBar:
        return Location::menuBar;
    case AppLocation::dock:
        return Location::dock;
    case AppLocation::both:
        return Location::both;
    }
    // Reached only by a value outside the enum's cases.
    return Location::both;
}

void SettingsPresenceAdapter::setLocation(Location location)
{
    switch (location) {
    case Location::menuBar:
        m_presence.setLocation(AppLocation::menuBar);
        break;
    case Location::dock:
        m_presence.setLocation(AppLocation::dock);
        break;
    case Location::both:
        m_presence.setLocation(AppLocation::both);
        break;
    }
}

} // namespace vt
