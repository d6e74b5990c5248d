/*
 * Keeps the settings record in memory and in the defaults in step: each assignment changes the
 * record, stores that one key and then emits the signal.
 */
#include "PlayerPreferences.h"

namespace vt {

PlayerPreferences::PlayerPreferences(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_values(StoredPlayerSettings::restore(defaults))
{
}

void PlayerPreferences::assign(Setting setting, const StoredPlayerSettings& values)
{
    m_values.assign(setting, values);
    commit(setting);
}

void PlayerPreferences::commit(Setting setting)
{
    // Stored before the signal, so a listener that reads the defaults already finds the new value.
    m_values.store(m_defaults, setting);
    emit changed(setting);
}

} // namespace vt
