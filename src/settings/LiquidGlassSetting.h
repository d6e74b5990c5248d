#pragma once

#include <QObject>
#include <QString>

namespace vt {

class UserDefaults;

// The user's choice of the settings window's glass look, stored under
// "settingsLiquidGlass" (true while never written). One object per store, so
// every window that reads it hears every write.
class LiquidGlassSetting : public QObject {
    Q_OBJECT
public:
    static inline const QString key = QStringLiteral("settingsLiquidGlass");

    explicit LiquidGlassSetting(UserDefaults& defaults, QObject* parent = nullptr);

    bool value() const;
    // Stores the value; emits changed() on every write.
    void setValue(bool value);

    // The one over the standard store.
    static LiquidGlassSetting& application();

signals:
    void changed();

private:
    UserDefaults& m_defaults;
};

} // namespace vt
