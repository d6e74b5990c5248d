/*
 * Checks the value type that carries Apple event data and what the platform services answer on
 * Linux. The first tests cover packing four-character codes, reading one descriptor as text,
 * number, flag or code, and looking into lists and records. A reading that does not apply gives an
 * empty optional rather than a default value. The last test shows that sending an event throws,
 * while the permission query and the script runner report through their return values.
 */
#include "platform/AppleEventDescriptor.h"
#include "platform/AppleEventTransport.h"
#include "platform/ScriptRunner.h"

#include <gtest/gtest.h>

using namespace vt;
using Desc = AppleEventDescriptor;

// Each character fills one byte from the top: p, P, l, S are 70, 50, 6C, 53 in hex, giving
// 0x70506C53. Spaces count as characters, so "ID  " ends in 2020 and fourCharText must give
// trailing spaces back.
TEST(AppleEventDescriptorTest, FourCharacterCodesPutTheFirstCharacterHighest)
{
    EXPECT_EQ(fourCharCode("pPlS"), 0x70506C53u);
    EXPECT_EQ(fourCharCode(u"pPlS"), 0x70506C53u);
    EXPECT_EQ(fourCharCode(u"ID  "), 0x49442020u);
    EXPECT_EQ(fourCharCode(u"****"), 0x2A2A2A2Au);
    EXPECT_EQ(fourCharText(0x6B525031u), QStringLiteral("kRP1"));
    EXPECT_EQ(fourCharText(fourCharCode("obj ")), QStringLiteral("obj "));
}

TEST(AppleEventDescriptorTest, CoercedReadings)
{
    // Lists the four readings expected of one descriptor; nullopt means that the descriptor has no
    // such reading.
    struct Case {
        const char* name;
        Desc descriptor;
        std::optional<QString> text;
        std::optional<double> number;
        std::optional<bool> flag;
        std::optional<FourCharCode> code;
    };
    // Some conversions go one way only. The integer -3 also reads as the flag true, but the double
    // 261.5 gives no flag, and a boolean gives neither text nor number. Numeric text parses
    // despite its leading space, yet keeps that space as text. An enumeration is a flag only when
    // its code spells a truth value such as "true", and it still gives its code.
    const std::vector<Case> cases = {
        {"text", Desc::text(QStringLiteral("Halo")), QStringLiteral("Halo"), std::nullopt, std::nullopt, std::nullopt},
        {"numeric text", Desc::text(QStringLiteral(" 12.5")), QStringLiteral(" 12.5"), 12.5, std::nullopt,
         std::nullopt},
        {"double", Desc::number(261.5), QStringLiteral("261.5"), 261.5, std::nullopt, std::nullopt},
        {"integer", Desc::int32(-3), QStringLiteral("-3"), -3.0, true, std::nullopt},
        {"boolean", Desc::boolean(true), std::nullopt, std::nullopt, true, std::nullopt},
        {"enumeration", Desc::enumeration(fourCharCode("kPSP")), std::nullopt, std::nullopt, std::nullopt,
         fourCharCode("kPSP")},
        {"true enumeration", Desc::enumeration(fourCharCode("true")), std::nullopt, std::nullopt, true,
         fourCharCode("true")},
        {"type", Desc::typeCode(fourCharCode("prop")), std::nullopt, std::nullopt, std::nullopt, fourCharCode("prop")},
        {"null", Desc(), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"data", Desc::data("\x01\x02"), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"list", Desc::list({Desc::text(QStringLiteral("a"))}), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.descriptor.stringValue(), c.text);
        EXPECT_EQ(c.descriptor.doubleValue(), c.number);
        EXPECT_EQ(c.descriptor.booleanValue(), c.flag);
        EXPECT_EQ(c.descriptor.enumCodeValue(), c.code);
    }
    // The raw bytes come back without the type code they were tagged with.
    EXPECT_EQ(Desc::data("\x89PNG", fourCharCode("PNGf")).dataValue(), QByteArray("\x89PNG"));
    // Text gives its UTF-8 bytes, so the single letter é becomes two.
    EXPECT_EQ(Desc::text(QStringLiteral("é")).dataValue(), QByteArray("\xc3\xa9"));
    EXPECT_FALSE(Desc().dataValue());
    // Even an empty list has no bytes of its own: the result is no value, not an empty array.
    EXPECT_FALSE(Desc::list({}).dataValue());
}

TEST(AppleEventDescriptorTest, ListsAndRecords)
{
    const Desc list = Desc::list({Desc::text(QStringLiteral("a")), Desc::number(2)});
    // Positions start at 1 as in Apple events, so a list of two answers 1 and 2, while 0 and 3
    // give nothing. A descriptor that is not a list has no items at all.
    EXPECT_EQ(list.numberOfItems(), 2);
    EXPECT_EQ(list.atIndex(1), Desc::text(QStringLiteral("a")));
    EXPECT_EQ(list.atIndex(2), Desc::number(2));
    EXPECT_FALSE(list.atIndex(0));
    EXPECT_FALSE(list.atIndex(3));
    EXPECT_FALSE(Desc::text(QStringLiteral("a")).atIndex(1));

    // These four keywords make up an object specifier: the wanted class, the form of the key, the
    // key itself and the container. The null descriptor under "from" still counts as present; in
    // Apple events it stands for the application itself.
    const Desc record = Desc::record({{fourCharCode("want"), Desc::typeCode(fourCharCode("prop"))},
                                      {fourCharCode("form"), Desc::enumeration(fourCharCode("prop"))},
                                      {fourCharCode("seld"), Desc::typeCode(fourCharCode("pnam"))},
                                      {fourCharCode("from"), Desc()}});
    EXPECT_EQ(record.forKeyword(fourCharCode("seld")), Desc::typeCode(fourCharCode("pnam")));
    EXPECT_FALSE(record.forKeyword(fourCharCode("errn")));

    const auto specifier = record.coercedToObjectSpecifier();
    ASSERT_TRUE(specifier);
    // The coercion changes the type and leaves the fields as they were.
    EXPECT_EQ(specifier->descriptorType(), Desc::typeObjectSpecifier);
    EXPECT_EQ(specifier->fields(), record.fields());
    // Without all four keywords a record is no object specifier.
    EXPECT_FALSE(
        Desc::record({{fourCharCode("want"), Desc::typeCode(fourCharCode("prop"))}}).coercedToObjectSpecifier());
    EXPECT_FALSE(Desc::text(QStringLiteral("x")).coercedToObjectSpecifier());
}

TEST(AppleEventDescriptorTest, LinuxHasNoAppleEventsAndNoAppleScript)
{
    AppleEvent event;
    event.targetBundleIdentifier = QStringLiteral("com.apple.Music");
    event.eventClass = fourCharCode("core");
    event.eventID = fourCharCode("getd");
    try {
        AppleEventTransport::system().send(event, AppleEventTransport::sendOptions, 0.5);
        // Reached only if send returns normally, which would otherwise let the test pass without
        // checking the error.
        ADD_FAILURE() << "the send succeeded";
    } catch (const AppleEventError& error) {
        EXPECT_EQ(error.code(), -600);
        // The code stays for the callers; the sentence is the desktop's.
        EXPECT_EQ(error.message(),
                  QStringLiteral("Direct player connections are not available on Linux; Versetide reads players "
                                 "through the desktop media session (MPRIS)."));
    }
    // The same -600 arrives here as a return value, so callers of this method need no catch.
    EXPECT_EQ(AppleEventTransport::system().determinePermission(QStringLiteral("com.spotify.client"),
                                                                AppleEventTransport::wildcard,
                                                                AppleEventTransport::wildcard, true),
              -600);

    const ScriptRunner::Outcome outcome =
        ScriptRunner::system().run(QStringLiteral("with timeout of 2 seconds\nend timeout"));
    // Both flags stay false when no script can run, so failed alone does not tell a caller that
    // the script ran.
    EXPECT_FALSE(outcome.compiled);
    EXPECT_FALSE(outcome.failed);
}
