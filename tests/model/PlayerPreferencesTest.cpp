/*
 * Checks that a setting assigned through PlayerPreferences is written to the defaults under its
 * key, announced by one changed signal and read back by a second store. changedValues supplies the
 * values to write and everySetting the list to walk, taken from Qt's enum metadata so that a new
 * setting is noticed. The main test gives each setting a fresh TempDefaults, so a write that
 * strays to another field cannot be hidden by an earlier row. The remaining tests cover repeated
 * and out-of-range values and the mapping from a setting to its field and name.
 */
#include "model/PlayerPreferences.h"

#include "core/UserDefaults.h"
#include "support/TempDefaults.h"

#include <QMetaEnum>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vt;
using Setting = PlayerPreferences::Setting;

namespace {

// A record where every setting differs from its default.
StoredPlayerSettings changedValues()
{
    // A value equal to its default would read back correctly even if it had never been stored, so
    // a setting added here needs a different one.
    StoredPlayerSettings v;
    v.lyricsAnimation = LyricsAnimation::line;
    v.dynamicBackgroundDim = 0.4;
    v.backgroundFrameRate = BackgroundFrameRate::fps144;
    v.dynamicBackgroundSaturation = 2;
    v.dynamicGlassTone = DynamicGlassTone::colored;
    v.artworkSource = AppArtworkSource::spotify;
    v.directIntegration = true;
    v.showInFullScreenSpaces = true;
    v.widgetBackground = WidgetBackground::glass;
    v.hideWhenInactive = true;
    v.provider = MusicProviderChoice::spotify;
    return v;
}

QList<Setting> everySetting()
{
    QList<Setting> all;
    const QMetaEnum meta = QMetaEnum::fromType<Setting>();
    // The index is turned into the enum's value through meta.value, so the cases need not be
    // numbered from zero without gaps.
    for (int i = 0; i < meta.keyCount(); ++i) {
        all.append(static_cast<Setting>(meta.value(i)));
    }
    return all;
}

} // namespace

// Each setting goes under its own key, as the user's existing file has it,
// reads back the same from a second store, and says which it was.
TEST(PlayerPreferencesTest, EachSettingIsStoredUnderItsKeyAndAnnounced)
{
    // The key is written out instead of derived from the setting, because the two can differ:
    // artworkSource is stored as appArtworkSource. Changing a key here would mean that existing
    // files are no longer read.
    const struct {
        Setting setting;
        const char* key;
        // Its type picks the reader used below: bool, double, or text for anything else. That is
        // why the saturation is written 2.0; a plain 2 would be an int and be compared as text.
        QVariant stored;
    } table[] = {
        {Setting::lyricsAnimation, "lyricsAnimation", QStringLiteral("line")},
        {Setting::dynamicBackgroundDim, "dynamicBackgroundDim", 0.4},
        {Setting::backgroundFrameRate, "backgroundFrameRate", QStringLiteral("fps144")},
        {Setting::dynamicBackgroundSaturation, "dynamicBackgroundSaturation", 2.0},
        {Setting::dynamicGlassTone, "dynamicGlassTone", QStringLiteral("colored")},
        {Setting::artworkSource, "appArtworkSource", QStringLiteral("spotify")},
        {Setting::directIntegration, "directIntegration", true},
        {Setting::showInFullScreenSpaces, "showInFullScreenSpaces", true},
        {Setting::widgetBackground, "widgetBackground", QStringLiteral("glass")},
        {Setting::hideWhenInactive, "hideWhenInactive", true},
        {Setting::provider, "provider", QStringLiteral("spotify")},
    };
    ASSERT_EQ(std::size(table), everySetting().size()) << "a new setting belongs in this table";

    const StoredPlayerSettings wanted = changedValues();
    for (const auto& row : table) {
        const QString name = StoredPlayerSettings::name(row.setting);
        test::TempDefaults temp;
        PlayerPreferences preferences(temp.defaults());
        QSignalSpy changes(&preferences, &PlayerPreferences::changed);
        // The whole record is passed, but only the field named by row.setting may be taken from
        // it.
        preferences.assign(row.setting, wanted);

        // An ASSERT, since the next line indexes the first signal and would have nothing to read
        // if none came.
        ASSERT_EQ(changes.size(), 1) << name.toStdString();
        EXPECT_EQ(changes[0][0].value<Setting>(), row.setting) << name.toStdString();
        const QString key = QString::fromLatin1(row.key);
        if (row.stored.typeId() == QMetaType::Bool) {
            EXPECT_EQ(temp->boolean(key), row.stored.toBool()) << row.key;
        } else if (row.stored.typeId() == QMetaType::Double) {
            EXPECT_DOUBLE_EQ(temp->number(key), row.stored.toDouble()) << row.key;
        } else {
            EXPECT_EQ(temp->string(key), row.stored.toString()) << row.key;
        }

        // Only that one setting moved, and a second store reads it back.
        PlayerPreferences again(*temp.reopen());
        // Defaults plus the one assigned field, which is what the second store should hold for
        // this setting.
        StoredPlayerSettings expected;
        expected.assign(row.setting, wanted);
        // visit hands over a field whose type depends on the setting, so comparing two records
        // takes one visit inside the other.
        again.values().visit(row.setting, [&](const auto& value) {
            expected.visit(row.setting, [&](const auto& want) {
                // The inner lambda is compiled for every pairing of field types, such as a bool
                // with a LyricsAnimation, which could not be compared. At run time both visits use
                // the same setting, so the types agree and the comparison does happen.
                if constexpr (std::is_same_v<decltype(value), decltype(want)>) {
                    EXPECT_EQ(value, want) << row.key;
                }
            });
        });
        for (const Setting other : everySetting()) {
            if (other == row.setting) {
                continue;
            }
            // A fresh record supplies the defaults against which the untouched settings are
            // compared.
            StoredPlayerSettings defaults;
            preferences.values().visit(other, [&](const auto& value) {
                defaults.visit(other, [&](const auto& fallback) {
                    if constexpr (std::is_same_v<decltype(value), decltype(fallback)>) {
                        EXPECT_EQ(value, fallback)
                            << row.key << " moved " << StoredPlayerSettings::name(other).toStdString();
                    }
                });
            });
        }
    }
}

// The same value again still stores and announces: a control that writes
// what it shows is never swallowed.
TEST(PlayerPreferencesTest, AnUnchangedValueIsStoredAndAnnouncedAgain)
{
    test::TempDefaults temp;
    PlayerPreferences preferences(temp.defaults());
    QSignalSpy changes(&preferences, &PlayerPreferences::changed);
    // False is the default already, so even this first call changes nothing, and still both calls
    // must announce.
    preferences.set<Setting::hideWhenInactive>(false);
    preferences.set<Setting::hideWhenInactive>(false);
    EXPECT_EQ(changes.size(), 2);
    EXPECT_TRUE(temp->contains(QStringLiteral("hideWhenInactive")));

    // The limit is applied on the way to the store and not on assignment: values() gives 3 while
    // the file gets 1.
    preferences.set<Setting::dynamicBackgroundDim>(3);
    EXPECT_DOUBLE_EQ(preferences.values().dynamicBackgroundDim, 3) << "held as assigned";
    EXPECT_DOUBLE_EQ(temp->number(QStringLiteral("dynamicBackgroundDim")), 1) << "stored clamped";
}

// Every case has its field and a name spelled as the case.
TEST(PlayerPreferencesTest, EveryCaseReachesOneField)
{
    const StoredPlayerSettings wanted = changedValues();
    for (const Setting setting : everySetting()) {
        // Zero visits would mean a setting that visit does not handle, and two a case that runs on
        // into the next.
        int visits = 0;
        wanted.visit(setting, [&visits](const auto&) { ++visits; });
        EXPECT_EQ(visits, 1) << static_cast<int>(setting);
        EXPECT_FALSE(StoredPlayerSettings::name(setting).isEmpty()) << static_cast<int>(setting);
    }
    // The name follows the enum case, not the storage key, which is appArtworkSource for this
    // setting.
    EXPECT_EQ(StoredPlayerSettings::name(Setting::artworkSource), QStringLiteral("artworkSource"));
    // The compile-time access must reach the same field that changedValues filled by member name.
    EXPECT_EQ(wanted.field<Setting::provider>(), MusicProviderChoice::spotify);
}
