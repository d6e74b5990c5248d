/*
 * Checks how the choice between tray, taskbar and both is stored, restored and turned into an
 * activation policy. The AppPresence cases work on temporary defaults and a recording policy, so
 * what was written and what was applied can be read separately. Construction only reads the stored
 * name; an assignment writes it and applies a policy, accessory for menuBar and regular for the
 * other two. The tray item's boolean ends in the same choice, and a missing tray changes the
 * policy in force but not the choice.
 */
#include "appstate/AppPresence.h"

#include "support/RecordingActivationPolicy.h"
#include "support/TempDefaults.h"

#include <gtest/gtest.h>

using namespace vt;
using Policy = ActivationPolicy::Policy;

TEST(AppLocationTest, RawValuesAreTheCaseNames)
{
    EXPECT_EQ(allCases<AppLocation>(), (std::vector{AppLocation::menuBar, AppLocation::dock, AppLocation::both}));
    for (AppLocation location : allCases<AppLocation>()) {
        EXPECT_EQ(fromRaw<AppLocation>(rawValue(location)), location);
    }
    EXPECT_EQ(rawValue(AppLocation::menuBar), QStringLiteral("menuBar"));
    // The match is exact, including the case of letters, and an unknown name gives no value.
    // Falling back to both is left to AppPresence.
    for (const char* text : {"MenuBar", "menubar", "Dock", "", "sidebar"}) {
        EXPECT_EQ(fromRaw<AppLocation>(QString::fromLatin1(text)), std::nullopt) << text;
    }
}

TEST(AppPresenceTest, RestoresTheStoredChoiceWithoutApplyingIt)
{
    struct Case {
        std::optional<QVariant> stored;
        AppLocation expected;
    };
    // A missing value, an unknown name, a wrongly cased name and a number all fall back to both;
    // the last two rows are restored as stored.
    for (const Case& c :
         {Case{std::nullopt, AppLocation::both}, Case{QStringLiteral("sidebar"), AppLocation::both},
          Case{QStringLiteral("Dock"), AppLocation::both}, Case{42, AppLocation::both},
          Case{QStringLiteral("dock"), AppLocation::dock}, Case{QStringLiteral("menuBar"), AppLocation::menuBar}}) {
        test::TempDefaults temp;
        if (c.stored) {
            temp->set(QString::fromLatin1(AppPresence::locationKey), *c.stored);
        }
        test::RecordingActivationPolicy policy;
        AppPresence presence(temp.defaults(), policy);
        EXPECT_EQ(presence.location(), c.expected);
        EXPECT_TRUE(policy.applied.isEmpty());
    }
}

TEST(AppPresenceTest, EveryAssignmentStoresAndApplies)
{
    test::TempDefaults temp;
    test::RecordingActivationPolicy policy;
    AppPresence presence(temp.defaults(), policy);
    int changes = 0;
    QObject::connect(&presence, &AppPresence::locationChanged, [&] { ++changes; });

    presence.setLocation(AppLocation::menuBar);
    // The key is spelled out here, not taken from AppPresence::locationKey, so a changed constant,
    // which would lose choices already stored, fails the case.
    EXPECT_EQ(temp.reopen()->string(u"appLocation"_qs), QStringLiteral("menuBar"));
    EXPECT_EQ(policy.applied, (QList{Policy::accessory}));
    EXPECT_TRUE(presence.menuBarInserted());

    // The same value again still stores and applies, but is no change.
    temp->remove(u"appLocation"_qs);
    presence.setLocation(AppLocation::menuBar);
    EXPECT_EQ(temp->string(u"appLocation"_qs), QStringLiteral("menuBar"));
    EXPECT_EQ(policy.applied.size(), 2);
    // Two assignments but one signal: going from the default both to menuBar was a change, menuBar
    // to menuBar was not.
    EXPECT_EQ(changes, 1);

    presence.setLocation(AppLocation::dock);
    presence.setLocation(AppLocation::both);
    EXPECT_EQ(policy.applied, (QList{Policy::accessory, Policy::accessory, Policy::regular, Policy::regular}));
    EXPECT_EQ(temp->string(u"appLocation"_qs), QStringLiteral("both"));
}

TEST(AppPresenceTest, TheTrayItemBindingMovesBetweenDockAndBoth)
{
    struct Case {
        AppLocation from;
        bool write;
        AppLocation to;
        bool stores;
    };
    // Switching the item off leads to dock from either other choice, so the application keeps a
    // place to show. Switching it on from dock adds the tray and gives both, not menuBar. The last
    // three rows write what already holds.
    for (const Case& c : {Case{AppLocation::menuBar, false, AppLocation::dock, true},
                          Case{AppLocation::both, false, AppLocation::dock, true},
                          Case{AppLocation::dock, true, AppLocation::both, true},
                          Case{AppLocation::menuBar, true, AppLocation::menuBar, false},
                          Case{AppLocation::both, true, AppLocation::both, false},
                          Case{AppLocation::dock, false, AppLocation::dock, false}}) {
        SCOPED_TRACE(rawValue(c.from).toStdString() + (c.write ? " <- true" : " <- false"));
        test::TempDefaults temp;
        temp->set(u"appLocation"_qs, rawValue(c.from));
        test::RecordingActivationPolicy policy;
        AppPresence presence(temp.defaults(), policy);
        EXPECT_EQ(presence.menuBarInserted(), c.from != AppLocation::dock);
        // With the key removed after the choice has been read, its presence later can only come
        // from the write below.
        temp->remove(u"appLocation"_qs);

        presence.setMenuBarInserted(c.write);
        EXPECT_EQ(presence.location(), c.to);
        EXPECT_EQ(temp->contains(u"appLocation"_qs), c.stores);
        // Unlike setLocation, a write that matches the present state neither stores nor applies
        // again.
        EXPECT_EQ(policy.applied.size(), c.stores ? 1 : 0);
    }
}

TEST(AppPresenceTest, WithoutATrayTheTaskbarEntryStaysButTheChoiceIsKept)
{
    test::TempDefaults temp;
    test::RecordingActivationPolicy policy;
    policy.trayAvailable = false;
    AppPresence presence(temp.defaults(), policy);

    presence.setLocation(AppLocation::menuBar);
    // With neither a tray item nor a taskbar entry the application could not be reached, so
    // regular is in force although menuBar is chosen and stored.
    EXPECT_EQ(policy.policy(), Policy::regular);
    EXPECT_EQ(presence.location(), AppLocation::menuBar);
    EXPECT_EQ(temp->string(u"appLocation"_qs), QStringLiteral("menuBar"));

    // Once a tray exists the next application of the choice honours it.
    policy.trayAvailable = true;
    // Works from the location already held; no new assignment is needed.
    presence.apply();
    EXPECT_EQ(policy.policy(), Policy::accessory);
}
