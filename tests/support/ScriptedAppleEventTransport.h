#pragma once

#include "platform/AppleEventTransport.h"
#include "support/ManualClock.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

namespace vt::test {

// Answers Apple Events the way a scriptable player does. Properties are
// keyed by their path from the application: "pPlS", "pTrk/pnam",
// "pTrk/cArt1/pRaw". A property that was never scripted answers "errn"
// -1728 (no such object); a "setd" stores the new value, so a later read sees
// it. Delays move the manual clock; a delay longer than the event's timeout
// moves it by the timeout and fails the send with -1712. Applications not
// added do not run: every send to them fails with -600. Safe to call from the
// executor's thread while the test waits.
class ScriptedAppleEventTransport final : public AppleEventTransport {
public:
    struct Answer {
        // The reply's direct object; none: a reply without one.
        std::optional<AppleEventDescriptor> value;
        // A non-zero "errn" reply.
        int errorNumber = 0;
        // No reply at all: the send fails with this system status.
        std::optional<int> systemError;
        // How long the player takes to answer.
        double delay = 0;
    };

    struct Sent {
        AppleEvent event;
        std::int32_t options = 0;
        double timeout = 0;
        // "core/getd pTrk/pnam", "core/setd pPos", "hook/Next"
        QString summary;
    };

    explicit ScriptedAppleEventTransport(ManualClock* clock = nullptr);

    void addApplication(const QString& bundleIdentifier);
    void setProperty(const QString& bundleIdentifier, const QString& path, Answer answer);
    void setProperty(const QString& bundleIdentifier, const QString& path, const AppleEventDescriptor& value);
    // A suite event's answer, keyed "suite/event" ("hook/PlPs"); unscripted events succeed.
    void setEventAnswer(const QString& bundleIdentifier, const QString& suiteAndEvent, Answer answer);
    void setPermissionStatus(const QString& bundleIdentifier, std::int32_t status);

    std::optional<AppleEventDescriptor> propertyValue(const QString& bundleIdentifier, const QString& path) const;
    std::vector<Sent> sent() const;
    QStringList sentSummaries() const;
    // The bundle identifiers that were asked for permission with the user's consent.
    QStringList permissionRequests() const;
    void clearSent();

    AppleEventDescriptor send(const AppleEvent& event, std::int32_t options, double timeoutSeconds) override;
    std::int32_t determinePermission(const QString& bundleIdentifier, FourCharCode eventClass, FourCharCode eventID,
                                     bool askUserIfNeeded) override;

    // The path of an object specifier, as used for the keys above; empty for
    // the application itself.
    static QString path(const AppleEventDescriptor& specifier);

private:
    AppleEventDescriptor reply(const Answer& answer, double timeoutSeconds);

    ManualClock* m_clock;
    mutable std::mutex m_mutex;
    QSet<QString> m_applications;
    QHash<QString, Answer> m_properties;
    QHash<QString, Answer> m_events;
    QHash<QString, std::int32_t> m_permissions;
    std::vector<Sent> m_sent;
    QStringList m_permissionRequests;
};

} // namespace vt::test
