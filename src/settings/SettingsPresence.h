#pragma once

#include "core/EnumText.h"

#include <QObject>

namespace vt {

// Where the application shows itself, as the General page edits it. The
// application's presence stands behind it: it stores the choice under
// "appLocation" and applies it to the tray item and the taskbar entry.
class SettingsPresence : public QObject {
    Q_OBJECT
public:
    enum class Location { menuBar, dock, both };

    using QObject::QObject;

    virtual Location location() const = 0;
    // Every assignment stores and applies, also of the same value.
    virtual void setLocation(Location location) = 0;

signals:
    void locationChanged();
};

template <>
struct EnumText<SettingsPresence::Location> {
    static constexpr std::array<std::pair<SettingsPresence::Location, const char*>, 3> cases{{
        {SettingsPresence::Location::menuBar, "menuBar"},
        {SettingsPresence::Location::dock, "dock"},
        {SettingsPresence::Location::both, "both"},
    }};
};

} // namespace vt
