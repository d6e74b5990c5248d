/*
 * Builds Apple Events, passes them to an AppleEventTransport and turns the replies into values or
 * exceptions. Reads, writes and plain commands all go through sendEvent(), so an error reply is
 * handled the same way for each. What an event refers to is an object specifier, nested from the
 * property outwards to the application. Nothing is kept between calls; the transport belongs to
 * the caller.
 */
#include "AppleEventConnection.h"

#include "AutomationError.h"

#include "core/PlatformWording.h"

namespace vt {

namespace {

constexpr FourCharCode keyData = fourCharCode("data");

AppleEvent makeEvent(const QString& bundleIdentifier, FourCharCode eventClass, FourCharCode eventID)
{
    AppleEvent event;
    event.targetBundleIdentifier = bundleIdentifier;
    event.eventClass = eventClass;
    event.eventID = eventID;
    // -1 has the Apple Event Manager generate the return ID, and transaction 0 means the event is
    // part of none.
    event.returnID = -1;
    event.transactionID = 0;
    return event;
}

AppleEvent getEvent(const QString& bundleIdentifier, const AppleEventDescriptor& specifier)
{
    AppleEvent event = makeEvent(bundleIdentifier, fourCharCode("core"), fourCharCode("getd"));
    event.parameters.emplace_back(AppleEventTransport::keyDirectObject, specifier);
    return event;
}

// Specifiers are put together as plain records and become real object specifiers only by this
// coercion. A failure throws an AutomationError, which the default probe of permission() turns
// into the result -1.
AppleEventDescriptor toSpecifier(const AppleEventDescriptor& record)
{
    if (auto specifier = record.coercedToObjectSpecifier()) {
        return *specifier;
    }
    throw AutomationError(-1, QStringLiteral("The operation couldn't be completed. (Versetide.Automation error -1.)"));
}

} // namespace

std::int32_t AppleEventConnection::permission(AppleEventTransport& transport, const QString& bundleIdentifier, bool ask,
                                              Probe probe, Request request)
{
    // The request's result is returned as it is, and what it throws reaches the caller; only the
    // probe path below turns exceptions into codes.
    if (ask) {
        if (!request) {
            request = [&transport](const QString& bundle) {
                return transport.determinePermission(bundle, AppleEventTransport::wildcard,
                                                     AppleEventTransport::wildcard, true);
            };
        }
        return request(bundleIdentifier);
    }
    if (!probe) {
        // The lambda holds the transport by reference, which is enough because it runs before this
        // method returns.
        probe = [&transport](const QString& bundle) {
            sendEvent(transport, getEvent(bundle, property(u"pPlS")), eventTimeout);
        };
    }
    // Any reply without an error means access is granted, so its value is dropped and the result
    // is 0. Exceptions other than these two types pass through.
    try {
        probe(bundleIdentifier);
        return 0;
    } catch (const AutomationError& failure) {
        return failure.code();
    } catch (const AppleEventError& failure) {
        return failure.code();
    }
}

AppleEventDescriptor AppleEventConnection::property(QStringView code,
                                                    const std::optional<AppleEventDescriptor>& container)
{
    // `from` holds the container, and a null descriptor there stands for the application itself.
    // In artwork(), pRaw is taken from the artwork, the artwork from pTrk, and pTrk from null,
    // where the chain ends.
    return toSpecifier(AppleEventDescriptor::record({
        {fourCharCode("want"), AppleEventDescriptor::typeCode(fourCharCode("prop"))},
        {fourCharCode("form"), AppleEventDescriptor::enumeration(fourCharCode("prop"))},
        {fourCharCode("seld"), AppleEventDescriptor::typeCode(fourCharCode(code))},
        {fourCharCode("from"), container.value_or(AppleEventDescriptor())},
    }));
}

AppleEventValue AppleEventConnection::read(AppleEventTransport& transport, const QString& bundleIdentifier,
                                           QStringView code, const std::optional<QString>& containerCode,
                                           double timeoutSeconds)
{
    std::optional<AppleEventDescriptor> container;
    if (containerCode) {
        container = property(*containerCode);
    }
    // value() fills in defaults, so a reply without a usable value reads as empty text, 0 and
    // false, while an error reply throws.
    return value(sendEvent(transport, getEvent(bundleIdentifier, property(code, container)), timeoutSeconds));
}

std::optional<QByteArray> AppleEventConnection::artwork(AppleEventTransport& transport, const QString& bundleIdentifier)
{
    // The element is chosen by index, and Apple Event indexes start at 1.
    const auto firstArtwork = AppleEventDescriptor::record(
                                  {
                                      {fourCharCode("want"), AppleEventDescriptor::typeCode(fourCharCode("cArt"))},
                                      {fourCharCode("form"), AppleEventDescriptor::enumeration(fourCharCode("indx"))},
                                      {fourCharCode("seld"), AppleEventDescriptor::int32(1)},
                                      {fourCharCode("from"), property(u"pTrk")},
                                  })
                                  .coercedToObjectSpecifier();
    // Unlike property(), a failed coercion here means no artwork rather than an exception.
    if (!firstArtwork) {
        return std::nullopt;
    }
    const AppleEventDescriptor reply =
        sendEvent(transport, getEvent(bundleIdentifier, property(u"pRaw", *firstArtwork)), eventTimeout);
    // Only a null direct object counts as no artwork; error replies have already been thrown by
    // sendEvent().
    if (reply.isNull()) {
        return std::nullopt;
    }
    return reply.dataValue();
}

void AppleEventConnection::send(AppleEventTransport& transport, const QString& bundleIdentifier, QStringView suite,
                                QStringView event)
{
    // The event carries no parameters and its reply value is ignored, but an error reply still
    // throws.
    sendEvent(transport, makeEvent(bundleIdentifier, fourCharCode(suite), fourCharCode(event)), eventTimeout);
}

void AppleEventConnection::set(AppleEventTransport& transport, const QString& bundleIdentifier,
                               QStringView propertyCode, const AppleEventDescriptor& newValue)
{
    // A set event has two parameters: the direct object says which property, and keyData holds its
    // new value.
    AppleEvent event = makeEvent(bundleIdentifier, fourCharCode("core"), fourCharCode("setd"));
    event.parameters.emplace_back(AppleEventTransport::keyDirectObject, property(propertyCode));
    event.parameters.emplace_back(keyData, newValue);
    sendEvent(transport, event, eventTimeout);
}

AppleEventDescriptor AppleEventConnection::sendEvent(AppleEventTransport& transport, const AppleEvent& event,
                                                     double timeoutSeconds)
{
    const AppleEventDescriptor reply = transport.send(event, AppleEventTransport::sendOptions, timeoutSeconds);
    if (const auto errorNumber = reply.forKeyword(AppleEventTransport::keyErrorNumber)) {
        const auto number = errorNumber->doubleValue();
        // An error number of 0, or one that is not numeric, counts as success. A reply with -1728
        // throws an AutomationError with code -1728, and its direct object is not looked at.
        if (number && *number != 0) {
            const int code = int(*number);
            throw AutomationError(code, PlatformWording::playerRequestFailed().arg(code));
        }
    }
    return reply.forKeyword(AppleEventTransport::keyDirectObject).value_or(AppleEventDescriptor());
}

// Each field is read separately from the same descriptor, and the caller uses the one that fits
// the property. A default cannot be told from a real 0 or false.
AppleEventValue AppleEventConnection::value(const AppleEventDescriptor& descriptor)
{
    AppleEventValue out;
    out.text = descriptor.stringValue().value_or(QString());
    out.number = descriptor.doubleValue().value_or(0);
    out.boolean = descriptor.booleanValue().value_or(false);
    out.code = descriptor.enumCodeValue().value_or(0);
    out.data = descriptor.dataValue();
    return out;
}

} // namespace vt
