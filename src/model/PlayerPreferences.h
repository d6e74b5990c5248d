#pragma once

#include "StoredPlayerSettings.h"

#include <QObject>

namespace vt {

class UserDefaults;

// The player's stored preferences: one record, restored once, and each
// assignment written under its key at once. `changed` says which setting it
// was, also when the value stayed the same.
class PlayerPreferences : public QObject {
    Q_OBJECT
public:
    using Setting = StoredPlayerSettings::Setting;

    // Restores every setting from `defaults` without writing any back (but
    // for the lyric style's own migration).
    explicit PlayerPreferences(UserDefaults& defaults, QObject* parent = nullptr);

    const StoredPlayerSettings& values() const { return m_values; }

    template <Setting S>
    void set(StoredSettingValue<S> value)
    {
        m_values.field<S>() = value;
        commit(S);
    }

    // Takes one setting's value from `values`, as set() would.
    void assign(Setting setting, const StoredPlayerSettings& values);

signals:
    void changed(vt::StoredPlayerSettings::Setting setting);

private:
    void commit(Setting setting);

    UserDefaults& m_defaults;
    StoredPlayerSettings m_values;
};

} // namespace vt
