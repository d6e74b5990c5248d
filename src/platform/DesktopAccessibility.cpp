/*
 * Keeps a cached view of the desktop's motion, colour and compositing settings and signals when a
 * visible answer changes. Portal values arrive asynchronously, from the first reads and later from
 * SettingChanged, and both paths meet in apply(). The compositor is polled by a timer instead.
 * Environment overrides are read once, in the constructor, and win over the cached values in the
 * getters; the caches are updated regardless, but a change hidden by an override emits nothing.
 */
#include "DesktopAccessibility.h"

#include "X11WindowStates.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace vt {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// A compositing manager is rare to come or go; a slow look keeps this cheap.
constexpr int compositorCheckMs = 10000;

// An unset variable, or a value other than "1" and "0", means no override.
std::optional<bool> flagOverride(const char* name)
{
    const QByteArray value = qgetenv(name).trimmed();
    if (value == "1") {
        return true;
    }
    if (value == "0") {
        return false;
    }
    return std::nullopt;
}

// The portal's Read wraps the value in one more variant than ReadOne.
QVariant unwrap(QVariant value)
{
    // A loop, so one wrapping or several end in the same plain value. The exact type test stops it
    // at the first value that is not itself a QDBusVariant.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

} // namespace

DesktopAccessibility::DesktopAccessibility(QObject* parent)
    : Accessibility(parent), m_motionOverride(flagOverride("VT_REDUCE_MOTION")),
      m_transparencyOverride(flagOverride("VT_REDUCE_TRANSPARENCY"))
{
    const QByteArray scheme = qgetenv("VT_COLOR_SCHEME").trimmed().toLower();
    if (scheme == "dark" || scheme == "light") {
        m_darkOverride = scheme == "dark";
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Subscribing comes before the reads, so a change made between the two is not missed.
        bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(settingChanged(QDBusMessage)));
        readPortal(gnomeInterface, animationsKey);
        readPortal(appearance, colorSchemeKey);
    }

    // Taken here so that the first timer check compares against the real state and does not report
    // a change that never happened.
    m_compositing = X11WindowStates::compositing();
    m_blursBehind = X11WindowStates::blursBehind();
    m_compositorCheck.setInterval(compositorCheckMs);
    connect(&m_compositorCheck, &QTimer::timeout, this, &DesktopAccessibility::checkCompositor);
    m_compositorCheck.start();
}

bool DesktopAccessibility::reduceMotion() const
{
    // An override of "0" also wins: motion then stays on even if the desktop has switched
    // animations off.
    return m_motionOverride.value_or(!m_animationsEnabled);
}

bool DesktopAccessibility::reduceTransparency() const
{
    return m_transparencyOverride.value_or(!m_compositing);
}

bool DesktopAccessibility::blursBehind() const
{
    return m_blursBehind;
}

bool DesktopAccessibility::darkAppearance() const
{
    if (m_darkOverride) {
        return *m_darkOverride;
    }
    // Other values, including the initial 0, leave the decision to the palette: a window colour
    // with lightness below 128, on a scale to 255, counts as dark.
    if (m_colorScheme == 1 || m_colorScheme == 2) {
        return m_colorScheme == 1;
    }
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void DesktopAccessibility::readPortal(const QString& group, const QString& key)
{
    // Asynchronous: a slow or missing portal never holds up the window.
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    // Parented to this object, so a pending call is dropped with it and the callback cannot run on
    // a destroyed receiver.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        // Deferred, because the watcher is still emitting its signal. The reply is read from it
        // below.
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        // On an error the defaults stay: animations enabled and no colour preference.
        if (!reply.isError()) {
            apply(group, key, unwrap(QVariant::fromValue(reply.value())));
        }
    });
}

void DesktopAccessibility::settingChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    // The signal carries group, key and value; a message of another shape is ignored.
    if (arguments.size() == 3) {
        apply(arguments[0].toString(), arguments[1].toString(), unwrap(arguments[2]));
    }
}

void DesktopAccessibility::apply(const QString& group, const QString& key, const QVariant& value)
{
    if (group == gnomeInterface && key == animationsKey && value.canConvert<bool>()) {
        const bool enabled = value.toBool();
        // Portals may repeat a value, and a first reply that matches the default is no change
        // either, so listeners hear only of real ones.
        if (enabled != m_animationsEnabled) {
            m_animationsEnabled = enabled;
            if (!m_motionOverride) {
                emit changed();
            }
        }
    } else if (group == appearance && key == colorSchemeKey && value.canConvert<uint>()) {
        const uint scheme = value.toUInt();
        if (scheme != m_colorScheme) {
            m_colorScheme = scheme;
            if (!m_darkOverride) {
                emit changed();
            }
        }
    }
}

void DesktopAccessibility::checkCompositor()
{
    const bool running = X11WindowStates::compositing();
    const bool blurs = X11WindowStates::blursBehind();
    // Both comparisons must be made before the members are overwritten. An override hides the
    // compositor's effect on transparency, but blur has none and always counts.
    const bool transparencyChanged = running != m_compositing && !m_transparencyOverride;
    const bool blurChanged = blurs != m_blursBehind;
    m_compositing = running;
    m_blursBehind = blurs;
    // One signal covers both changes, sent after the members are updated so that listeners read
    // the new state.
    if (transparencyChanged || blurChanged) {
        emit changed();
    }
}

} // namespace vt
