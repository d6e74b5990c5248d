/*
 * Reads and writes one boolean directly in the store, keeping no cached copy, so value() is
 * already up to date when changed() reaches its listeners.
 */
#include "LiquidGlassSetting.h"

#include "core/UserDefaults.h"

namespace vt {

LiquidGlassSetting::LiquidGlassSetting(UserDefaults& defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
}

bool LiquidGlassSetting::value() const
{
    return m_defaults.optionalBoolean(key).value_or(true);
}

void LiquidGlassSetting::setValue(bool value)
{
    m_defaults.set(key, value);
    emit changed();
}

LiquidGlassSetting& LiquidGlassSetting::application()
{
    static LiquidGlassSetting setting(UserDefaults::standard());
    return setting;
}

} // namespace vt
