#pragma once

#include "AppleEventDescriptor.h"
#include "core/UserError.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace vt {

// One outgoing event: its target, class and ID, and keyed parameters (the
// direct object under "----").
struct AppleEvent {
    QString targetBundleIdentifier;
    FourCharCode eventClass = 0;
    FourCharCode eventID = 0;
    // -1: let the system pick the return ID; 0: any transaction.
    std::int16_t returnID = -1;
    std::int32_t transactionID = 0;
    std::vector<AppleEventDescriptor::Field> parameters;

    std::optional<AppleEventDescriptor> parameter(FourCharCode keyword) const;
};

// A failure of the event system itself: the event was not delivered, timed
// out or was not permitted. code() is the system's status (-600 not running,
// -609 connection invalid, -1712 timed out, -1743 not permitted, ...); the
// message names it only on macOS.
class AppleEventError : public UserError {
public:
    explicit AppleEventError(int code);

    int code() const { return m_code; }

private:
    int m_code;
};

// Sends Apple Events to applications by bundle identifier. Calls block for up
// to the timeout, so they belong on a background executor; implementations
// are safe to call from any thread.
class AppleEventTransport {
public:
    static constexpr FourCharCode keyDirectObject = fourCharCode("----");
    static constexpr FourCharCode keyErrorNumber = fourCharCode("errn");
    static constexpr FourCharCode wildcard = fourCharCode("****");

    // Wait for the reply (0x3), never interact (0x10), no consent prompt (0x20000).
    static constexpr std::int32_t sendOptions = 0x20013;

    virtual ~AppleEventTransport() = default;

    // Sends `event` and gives the reply event's parameters as a record, or
    // throws AppleEventError when no reply came.
    virtual AppleEventDescriptor send(const AppleEvent& event, std::int32_t options, double timeoutSeconds) = 0;

    // The Automation permission status for `bundleIdentifier` (0 allowed,
    // -1743 refused, -1744 consent needed, -600 not running); asks the user
    // only when `askUserIfNeeded`.
    virtual std::int32_t determinePermission(const QString& bundleIdentifier, FourCharCode eventClass,
                                             FourCharCode eventID, bool askUserIfNeeded) = 0;

    // The platform's transport.
    static AppleEventTransport& system();
};

// No application on Linux answers Apple Events: every send fails as for an
// application that is not running. D-Bus has no per-application consent, so
// control counts as allowed while the player's MPRIS name is on the session
// bus, and the player as not running otherwise.
class LinuxAppleEventTransport final : public AppleEventTransport {
public:
    AppleEventDescriptor send(const AppleEvent& event, std::int32_t options, double timeoutSeconds) override;
    std::int32_t determinePermission(const QString& bundleIdentifier, FourCharCode eventClass, FourCharCode eventID,
                                     bool askUserIfNeeded) override;
};

} // namespace vt
