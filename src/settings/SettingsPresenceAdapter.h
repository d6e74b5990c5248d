#pragma once

#include "SettingsPresence.h"

namespace vt {

class AppPresence;

// The General page's view of the application's presence, which stores the
// choice under "appLocation" and applies it at once.
class SettingsPresenceAdapter final : public SettingsPresence {
    Q_OBJECT
public:
    explicit SettingsPresenceAdapter(AppPresence& presence, QObject* parent = nullptr);

    Location location() const override;
    void setLocation(Location location) override;

private:
    AppPresence& m_presence;
};

} // namespace vt
