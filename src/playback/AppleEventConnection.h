#pragma once

#include "platform/AppleEventTransport.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

namespace vt {

// The reply of one property read, filled from the reply's direct object.
struct AppleEventValue {
    QString text; // its text; empty when it has none
    double number = 0; // 0 when not numeric
    bool boolean = false;
    FourCharCode code = 0; // its enumeration code
    std::optional<QByteArray> data;
};

// Stateless Apple Event helpers: object specifiers, the get/set/suite events
// sent to an application by bundle identifier, and the reply handling they
// share. Every call blocks for up to its timeout.
struct AppleEventConnection {
    static constexpr double eventTimeout = 0.5;

    using Probe = std::function<void(const QString& bundleIdentifier)>;
    using Request = std::function<std::int32_t(const QString& bundleIdentifier)>;

    static FourCharCode code(QStringView text) { return fourCharCode(text); }

    // ask: the system's permission request, which may ask the user; otherwise
    // the probe (a read of the player state), which never prompts. Empty
    // probe or request: the default ones over `transport`.
    static std::int32_t permission(AppleEventTransport& transport, const QString& bundleIdentifier, bool ask,
                                   Probe probe = {}, Request request = {});

    // The object specifier of property `code` of `container` (the
    // application when none).
    static AppleEventDescriptor property(QStringView code, const std::optional<AppleEventDescriptor>& container = {});

    static AppleEventValue read(AppleEventTransport& transport, const QString& bundleIdentifier, QStringView code,
                                const std::optional<QString>& containerCode, double timeoutSeconds);
    // The raw data of the current track's first artwork; none when there is none.
    static std::optional<QByteArray> artwork(AppleEventTransport& transport, const QString& bundleIdentifier);
    static void send(AppleEventTransport& transport, const QString& bundleIdentifier, QStringView suite,
                     QStringView event);
    static void set(AppleEventTransport& transport, const QString& bundleIdentifier, QStringView property,
                    const AppleEventDescriptor& value);

    // Sends one event and gives the reply's direct object (null when it has
    // none). Throws the transport's AppleEventError when no reply came, and
    // an AutomationError with the number of a non-zero "errn" reply.
    static AppleEventDescriptor sendEvent(AppleEventTransport& transport, const AppleEvent& event,
                                          double timeoutSeconds);

    static AppleEventValue value(const AppleEventDescriptor& descriptor);
};

} // namespace vt
