/*
 * Checks the events built for reading, setting, sending, fetching artwork and asking for
 * permission, against a scripted transport that returns prepared answers and keeps what it was
 * sent. Properties are addressed by nested object specifiers, and the transport names the same
 * nesting as a path such as pTrk/pDur. Answers therefore have to be set up before the call, and
 * the recorded events are examined after it. Failures surface as exceptions from a read, but as
 * status numbers from a permission check.
 */
#include "playback/AppleEventConnection.h"

#include "core/PlatformWording.h"
#include "playback/AutomationError.h"
#include "support/ScriptedAppleEventTransport.h"

#include <gtest/gtest.h>

using namespace vt;
using Desc = AppleEventDescriptor;
using Answer = test::ScriptedAppleEventTransport::Answer;

namespace {

const QString music = QStringLiteral("com.apple.Music");

// Takes one field out of a record. The array type admits only keywords of exactly four characters,
// and a missing field is reported but replaced by an empty descriptor, so the test can go on.
Desc field(const Desc& record, const char (&keyword)[5])
{
    const auto value = record.forKeyword(fourCharCode(keyword));
    EXPECT_TRUE(value) << keyword;
    return value.value_or(Desc());
}

} // namespace

TEST(AppleEventConnectionTest, PropertySpecifiers)
{
    const Desc track = AppleEventConnection::property(u"pTrk");
    EXPECT_EQ(track.descriptorType(), Desc::typeObjectSpecifier);
    EXPECT_EQ(field(track, "want"), Desc::typeCode(fourCharCode("prop")));
    EXPECT_EQ(field(track, "form"), Desc::enumeration(fourCharCode("prop")));
    EXPECT_EQ(field(track, "seld"), Desc::typeCode(fourCharCode("pTrk")));
    // Without a container the chain ends in a null descriptor, which stands for the application
    // itself.
    EXPECT_TRUE(field(track, "from").isNull());

    // Passing the first specifier as the container nests it under "from", which reads as the name
    // of the track.
    const Desc name = AppleEventConnection::property(u"pnam", track);
    EXPECT_EQ(field(name, "seld"), Desc::typeCode(fourCharCode("pnam")));
    EXPECT_EQ(field(name, "from"), track);
    // The four characters are packed with the first in the highest byte: p is 0x70, n 0x6E, a 0x61
    // and m 0x6D.
    EXPECT_EQ(AppleEventConnection::code(u"pnam"), 0x706E616Du);
}

TEST(AppleEventConnectionTest, ReadFillsAValueFromTheDirectObject)
{
    test::ScriptedAppleEventTransport transport;
    transport.addApplication(music);
    transport.setProperty(music, QStringLiteral("pTrk/pDur"), Desc::number(201.25));
    transport.setProperty(music, QStringLiteral("pRpt"), Desc::enumeration(fourCharCode("kRp1")));
    // An answer with neither value nor error number, used for the empty reply below.
    transport.setProperty(music, QStringLiteral("pTrk/pnam"), Answer{});

    const AppleEventValue duration = AppleEventConnection::read(transport, music, u"pDur", QStringLiteral("pTrk"), 0.3);
    EXPECT_DOUBLE_EQ(duration.number, 201.25);
    // One number fills both the numeric and the text form of the value.
    EXPECT_EQ(duration.text, QStringLiteral("201.25"));
    const auto sent = transport.sent().back();
    EXPECT_EQ(sent.event.eventClass, fourCharCode("core"));
    EXPECT_EQ(sent.event.eventID, fourCharCode("getd"));
    EXPECT_EQ(sent.event.returnID, -1);
    EXPECT_EQ(sent.event.transactionID, 0);
    EXPECT_EQ(sent.options, 0x20013);
    EXPECT_DOUBLE_EQ(sent.timeout, 0.3);
    EXPECT_EQ(sent.event.parameter(AppleEventTransport::keyDirectObject),
              AppleEventConnection::property(u"pDur", AppleEventConnection::property(u"pTrk")));

    // With no container given, the property is asked of the application directly.
    EXPECT_EQ(AppleEventConnection::read(transport, music, u"pRpt", std::nullopt, 0.5).code, fourCharCode("kRp1"));

    // A reply without a direct object reads as the empty descriptor.
    const AppleEventValue none = AppleEventConnection::read(transport, music, u"pnam", QStringLiteral("pTrk"), 0.5);
    EXPECT_EQ(none.text, QStringLiteral(""));
    EXPECT_EQ(none.number, 0);
    EXPECT_FALSE(none.boolean);
    EXPECT_EQ(none.code, 0u);
    EXPECT_FALSE(none.data);
}

TEST(AppleEventConnectionTest, RepliesWithErrorNumbersAndUndeliveredEvents)
{
    test::ScriptedAppleEventTransport transport;
    transport.addApplication(music);
    transport.setProperty(music, QStringLiteral("pPos"), Answer{.errorNumber = -1728});
    try {
        AppleEventConnection::read(transport, music, u"pPos", std::nullopt, 0.5);
        // Reached only if the read did not throw.
        ADD_FAILURE() << "no failure";
    } catch (const AutomationError& error) {
        EXPECT_EQ(error.code(), -1728);
        EXPECT_EQ(error.message(), PlatformWording::playerRequestFailed().arg(-1728));
    }
    // This application was never added to the transport, so the event cannot be delivered, which
    // is a different exception from an error number in a reply.
    EXPECT_THROW(
        AppleEventConnection::read(transport, QStringLiteral("com.spotify.client"), u"pPos", std::nullopt, 0.5),
        AppleEventError);
    // An "errn" of zero is no error.
    transport.setEventAnswer(music, QStringLiteral("hook/Next"), Answer{.value = Desc::text(QStringLiteral("ok"))});
    EXPECT_NO_THROW(AppleEventConnection::send(transport, music, u"hook", u"Next"));
}

TEST(AppleEventConnectionTest, SetSendAndArtworkEvents)
{
    test::ScriptedAppleEventTransport transport;
    transport.addApplication(music);
    transport.setProperty(music, QStringLiteral("pPos"), Desc::number(0));
    transport.setProperty(music, QStringLiteral("pTrk/cArt1/pRaw"), Desc::data("JPEGDATA", fourCharCode("JPEG")));

    AppleEventConnection::set(transport, music, u"pPos", Desc::number(42.5));
    AppleEventConnection::send(transport, music, u"hook", u"PlPs");
    EXPECT_EQ(AppleEventConnection::artwork(transport, music), QByteArray("JPEGDATA"));

    const auto sent = transport.sent();
    // Must stop the test on a mismatch, since the entries are indexed below.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].summary, QStringLiteral("core/setd pPos"));
    // The new value travels in its own parameter beside the specifier of the property.
    EXPECT_EQ(sent[0].event.parameter(fourCharCode("data")), Desc::number(42.5));
    EXPECT_DOUBLE_EQ(sent[0].timeout, 0.5);
    EXPECT_EQ(sent[1].event.eventClass, fourCharCode("hook"));
    EXPECT_EQ(sent[1].event.eventID, fourCharCode("PlPs"));
    EXPECT_TRUE(sent[1].event.parameters.empty());
    EXPECT_DOUBLE_EQ(sent[1].timeout, 0.5);

    // Unwraps the specifier from the inside out: raw data of artwork 1 of the current track, which
    // the transport knows as pTrk/cArt1/pRaw. The artwork is chosen by index and the index starts
    // at 1.
    const Desc raw = *sent[2].event.parameter(AppleEventTransport::keyDirectObject);
    EXPECT_EQ(field(raw, "seld"), Desc::typeCode(fourCharCode("pRaw")));
    const Desc artwork = field(raw, "from");
    EXPECT_EQ(artwork.descriptorType(), Desc::typeObjectSpecifier);
    EXPECT_EQ(field(artwork, "want"), Desc::typeCode(fourCharCode("cArt")));
    EXPECT_EQ(field(artwork, "form"), Desc::enumeration(fourCharCode("indx")));
    EXPECT_EQ(field(artwork, "seld"), Desc::int32(1));
    EXPECT_EQ(field(artwork, "from"), AppleEventConnection::property(u"pTrk"));
    EXPECT_DOUBLE_EQ(sent[2].timeout, 0.5);

    transport.setProperty(music, QStringLiteral("pTrk/cArt1/pRaw"), Answer{});
    // A reply without data gives no artwork at all, not an empty byte array.
    EXPECT_EQ(AppleEventConnection::artwork(transport, music), std::nullopt);
}

TEST(AppleEventConnectionTest, PermissionProbeAndRequest)
{
    test::ScriptedAppleEventTransport transport;
    transport.addApplication(music);
    transport.setProperty(music, QStringLiteral("pPlS"), Desc::enumeration(fourCharCode("kPSS")));
    // Without asking, permission is found out by reading a property, and a read that succeeds
    // means 0.
    EXPECT_EQ(AppleEventConnection::permission(transport, music, false), 0);
    EXPECT_EQ(transport.sentSummaries(), QStringList{QStringLiteral("core/getd pPlS")});
    // The failed delivery comes back as a number here instead of being thrown.
    EXPECT_EQ(AppleEventConnection::permission(transport, QStringLiteral("com.spotify.client"), false), -600);
    transport.setProperty(music, QStringLiteral("pPlS"), Answer{.errorNumber = -1743});
    EXPECT_EQ(AppleEventConnection::permission(transport, music, false), -1743);

    // The scripted status applies to the request, not to the probe.
    transport.setPermissionStatus(music, -1744);
    EXPECT_EQ(AppleEventConnection::permission(transport, music, true), -1744);
    // A single entry shows that the three earlier calls, made without asking, sent no request.
    EXPECT_EQ(transport.permissionRequests(), QStringList{music});

    // Injected probe and request replace the defaults.
    QStringList calls;
    const auto probe = [&](const QString& bundle) {
        calls << QStringLiteral("probe ") + bundle;
        // A probe reports refusal by throwing, and the code of the exception becomes the result.
        throw AutomationError(-1712, QStringLiteral("slow"));
    };
    const auto request = [&](const QString& bundle) {
        calls << QStringLiteral("request ") + bundle;
        return std::int32_t(0);
    };
    EXPECT_EQ(AppleEventConnection::permission(transport, music, false, probe, request), -1712);
    EXPECT_EQ(AppleEventConnection::permission(transport, music, true, probe, request), 0);
    // Each call used just one of the two functions: the probe when not asking, the request when
    // asking.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("probe ") + music, QStringLiteral("request ") + music}));
}
