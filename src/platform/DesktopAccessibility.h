#pragma once

#include "Accessibility.h"

#include <QDBusMessage>
#include <QTimer>

#include <optional>

namespace vt {

// The desktop's settings through the settings portal
// (org.freedesktop.portal.Settings): GNOME's enable-animations for Reduce
// Motion and org.freedesktop.appearance color-scheme for dark or light.
// Transparency counts as reduced while no compositing manager owns
// _NET_WM_CM_S<screen>; the compositor blurs where it announces the blur
// (X11WindowStates::blursBehind). The environment overrides all but the blur
// for tests:
// VT_REDUCE_MOTION and VT_REDUCE_TRANSPARENCY ("1" or "0"), VT_COLOR_SCHEME
// ("dark" or "light").
class DesktopAccessibility final : public Accessibility {
    Q_OBJECT
public:
    explicit DesktopAccessibility(QObject* parent = nullptr);

    bool reduceMotion() const override;
    bool reduceTransparency() const override;
    bool darkAppearance() const override;
    bool blursBehind() const override;

private slots:
    void settingChanged(const QDBusMessage& message);

private:
    void readPortal(const QString& group, const QString& key);
    void apply(const QString& group, const QString& key, const QVariant& value);
    void checkCompositor();

    std::optional<bool> m_motionOverride;
    std::optional<bool> m_transparencyOverride;
    std::optional<bool> m_darkOverride;
    bool m_animationsEnabled = true;
    // 0 no preference, 1 dark, 2 light.
    uint m_colorScheme = 0;
    bool m_compositing = false;
    bool m_blursBehind = false;
    QTimer m_compositorCheck;
};

} // namespace vt
