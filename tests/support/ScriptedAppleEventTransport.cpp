/*
 * Acts as a set of scriptable applications: the test scripts answers, and send() logs each event,
 * looks up its answer and turns that into a reply or an exception. Answers sit in hashes keyed by
 * bundle identifier plus property path or event name, and path() rebuilds the property path from a
 * nested specifier. One mutex guards the hashes and the logs. send() releases it before reply(),
 * which may advance the manual clock and so run timer callbacks that use this object again.
 */
#include "ScriptedAppleEventTransport.h"

namespace vt::test {

namespace {

constexpr int noSuchObject = -1728;
constexpr int notRunning = -600;
constexpr int timedOut = -1712;

// Joins both parts into one hash key: "player" and "pTrk/pnam" give "player|pTrk/pnam".
QString key(const QString& bundle, const QString& path)
{
    return bundle + u'|' + path;
}

} // namespace

ScriptedAppleEventTransport::ScriptedAppleEventTransport(ManualClock* clock) : m_clock(clock)
{
}

void ScriptedAppleEventTransport::addApplication(const QString& bundleIdentifier)
{
    std::lock_guard lock(m_mutex);
    m_applications.insert(bundleIdentifier);
}

void ScriptedAppleEventTransport::setProperty(const QString& bundleIdentifier, const QString& path, Answer answer)
{
    std::lock_guard lock(m_mutex);
    m_properties.insert(key(bundleIdentifier, path), std::move(answer));
}

void ScriptedAppleEventTransport::setProperty(const QString& bundleIdentifier, const QString& path,
                                              const AppleEventDescriptor& value)
{
    // Replaces the whole answer, so an error or delay scripted earlier for this path is reset as
    // well.
    setProperty(bundleIdentifier, path, Answer{.value = value});
}

void ScriptedAppleEventTransport::setEventAnswer(const QString& bundleIdentifier, const QString& suiteAndEvent,
                                                 Answer answer)
{
    std::lock_guard lock(m_mutex);
    m_events.insert(key(bundleIdentifier, suiteAndEvent), std::move(answer));
}

void ScriptedAppleEventTransport::setPermissionStatus(const QString& bundleIdentifier, std::int32_t status)
{
    std::lock_guard lock(m_mutex);
    m_permissions.insert(bundleIdentifier, status);
}

std::optional<AppleEventDescriptor> ScriptedAppleEventTransport::propertyValue(const QString& bundleIdentifier,
                                                                               const QString& path) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_properties.constFind(key(bundleIdentifier, path));
    // Empty both for a property that was never scripted and for one whose answer has no value.
    return found == m_properties.constEnd() ? std::nullopt : found->value;
}

std::vector<ScriptedAppleEventTransport::Sent> ScriptedAppleEventTransport::sent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

QStringList ScriptedAppleEventTransport::sentSummaries() const
{
    QStringList out;
    // sent() takes the lock itself and returns a copy. Holding the lock here too would lock a
    // non-recursive mutex twice.
    for (const Sent& entry : sent()) {
        out << entry.summary;
    }
    return out;
}

QStringList ScriptedAppleEventTransport::permissionRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_permissionRequests;
}

void ScriptedAppleEventTransport::clearSent()
{
    std::lock_guard lock(m_mutex);
    m_sent.clear();
}

QString ScriptedAppleEventTransport::path(const AppleEventDescriptor& specifier)
{
    // Ends the recursion: a container that is not an object specifier, such as the application,
    // adds nothing to the path.
    if (specifier.descriptorType() != AppleEventDescriptor::typeObjectSpecifier) {
        return {};
    }
    const auto from = specifier.forKeyword(fourCharCode("from"));
    const auto form = specifier.forKeyword(fourCharCode("form"));
    const auto want = specifier.forKeyword(fourCharCode("want"));
    const auto seld = specifier.forKeyword(fourCharCode("seld"));
    // The container's path comes first and this specifier's segment is added after it, so "pnam"
    // inside "pTrk" gives "pTrk/pnam".
    const QString container = from ? path(*from) : QString();
    QString segment;
    // An element chosen by index is written as its class code and the number, so "cArt" with index
    // 1 becomes "cArt1". Other forms use the code in "seld" alone.
    if (form && form->enumCodeValue() == fourCharCode("indx") && want && seld) {
        segment =
            fourCharText(want->enumCodeValue().value_or(0)) + QString::number(int(seld->doubleValue().value_or(0)));
    } else if (seld) {
        segment = fourCharText(seld->enumCodeValue().value_or(0));
    }
    return container.isEmpty() ? segment : container + u'/' + segment;
}

AppleEventDescriptor ScriptedAppleEventTransport::reply(const Answer& answer, double timeoutSeconds)
{
    // The delay passes before any outcome, errors included. A delay equal to the timeout still
    // answers: with a timeout of 2, a delay of 2 moves the clock by 2 and goes on, while a delay
    // of 3 moves it by 2 and throws. Without a clock, delays are ignored.
    if (answer.delay > 0 && m_clock) {
        if (answer.delay > timeoutSeconds) {
            m_clock->advance(timeoutSeconds);
            throw AppleEventError(timedOut);
        }
        m_clock->advance(answer.delay);
    }
    // The first outcome set wins: system error, then error number, then value.
    if (answer.systemError) {
        throw AppleEventError(*answer.systemError);
    }
    if (answer.errorNumber != 0) {
        return AppleEventDescriptor::record({{keyErrorNumber, AppleEventDescriptor::int32(answer.errorNumber)}});
    }
    if (!answer.value) {
        return AppleEventDescriptor::record({});
    }
    return AppleEventDescriptor::record({{keyDirectObject, *answer.value}});
}

AppleEventDescriptor ScriptedAppleEventTransport::send(const AppleEvent& event, std::int32_t options,
                                                       double timeoutSeconds)
{
    const QString eventName = fourCharText(event.eventClass) + u'/' + fourCharText(event.eventID);
    const auto direct = event.parameter(keyDirectObject);
    const bool isGet = eventName == QLatin1StringView("core/getd");
    const bool isSet = eventName == QLatin1StringView("core/setd");
    const QString target = direct ? path(*direct) : QString();

    Answer answer;
    {
        std::lock_guard lock(m_mutex);
        // Logged before the checks below, so sends that fail are in the list too.
        m_sent.push_back({event, options, timeoutSeconds, (isGet || isSet) ? eventName + u' ' + target : eventName});
        if (!m_applications.contains(event.targetBundleIdentifier)) {
            throw AppleEventError(notRunning);
        }
        if (isGet) {
            const auto found = m_properties.constFind(key(event.targetBundleIdentifier, target));
            answer = found != m_properties.constEnd() ? *found : Answer{.errorNumber = noSuchObject};
        } else if (isSet) {
            const auto found = m_properties.constFind(key(event.targetBundleIdentifier, target));
            // A property scripted to fail refuses the write with that same answer and keeps what
            // it holds. A write does not create an unscripted property.
            if (found == m_properties.constEnd() || found->errorNumber != 0 || found->systemError) {
                answer = found != m_properties.constEnd() ? *found : Answer{.errorNumber = noSuchObject};
            } else {
                // Only the value changes, so a scripted delay still applies to later reads. The
                // write itself uses the default answer: no delay and an empty record.
                m_properties[key(event.targetBundleIdentifier, target)].value = event.parameter(fourCharCode("data"));
            }
        } else {
            // An event without a script yields a default Answer, which reply() turns into an empty
            // record.
            answer = m_events.value(key(event.targetBundleIdentifier, eventName));
        }
    }
    return reply(answer, timeoutSeconds);
}

std::int32_t ScriptedAppleEventTransport::determinePermission(const QString& bundleIdentifier, FourCharCode,
                                                              FourCharCode, bool askUserIfNeeded)
{
    std::lock_guard lock(m_mutex);
    // Noted before the application is looked up, so a request for one that does not run is
    // recorded as well.
    if (askUserIfNeeded) {
        m_permissionRequests << bundleIdentifier;
    }
    if (!m_applications.contains(bundleIdentifier)) {
        return notRunning;
    }
    return m_permissions.value(bundleIdentifier, 0);
}

} // namespace vt::test
