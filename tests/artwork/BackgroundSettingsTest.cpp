/*
 * Checks how stored background and artwork choices are read back, and what replaces a value that
 * cannot be used. The settings tests write raw values into a temporary store, reopen it and read
 * through the same accessors, so stored types and text forms count too. The enum tests need no
 * store: they pin the exact stored names and the order in which the cases are listed.
 */
#include "artwork/BackgroundSettings.h"
#include "artwork/AppArtworkSource.h"
#include "artwork/WidgetBackground.h"
#include "support/TempDefaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vt;
using vt::test::TempDefaults;

TEST(BackgroundSettingsTest, FrameRateReadsOnlyItsOwnNames)
{
    TempDefaults store;
    EXPECT_EQ(BackgroundFrameRates::saved(store.defaults()), BackgroundFrameRate::fps60);

    struct Case {
        QVariant stored;
        BackgroundFrameRate expected;
    };
    // Names are case-sensitive, and a number is not taken as a rate: 120 falls back to 60 although
    // a 120 rate exists. One store serves the whole loop, each case overwriting the key.
    const std::vector<Case> cases{
        {QStringLiteral("fps165"), BackgroundFrameRate::fps165},
        {QStringLiteral("monitor"), BackgroundFrameRate::monitor},
        {QStringLiteral("fps75"), BackgroundFrameRate::fps60},
        {QStringLiteral("FPS30"), BackgroundFrameRate::fps60},
        {120, BackgroundFrameRate::fps60},
        {true, BackgroundFrameRate::fps60},
    };
    for (const Case& c : cases) {
        store->set(BackgroundFrameRates::key, c.stored);
        EXPECT_EQ(BackgroundFrameRates::saved(*store.reopen()), c.expected) << c.stored.toString().toStdString();
    }
}

TEST(BackgroundSettingsTest, FrameRateRequestsItsNumber)
{
    // Expected values pair with the enum by position, so reordering the cases breaks this test.
    // The first case requests no fixed number.
    const std::vector<std::optional<int>> expected{std::nullopt, 30, 60, 90, 120, 144, 165, 240};
    ASSERT_EQ(allCases<BackgroundFrameRate>().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(BackgroundFrameRates::requested(allCases<BackgroundFrameRate>()[i]), expected[i]);
    }
}

TEST(BackgroundSettingsTest, DimAndSaturationAreClampedOnRead)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        QVariant stored;
        double dim;
        double saturation;
    };
    // Each value is read under both keys, with dim held to 0 to 1 and saturation to 1 to 8, so 6.5
    // gives 1 and 6.5. Text that is no number counts as 0 before clamping, giving 0 and 1.
    // Non-finite values take the defaults 0.15 and 4 instead, so infinity does not become the
    // upper bound.
    const std::vector<Case> cases{
        {0.4, 0.4, 1},
        {6.5, 1, 6.5},
        {1.7, 1, 1.7},
        {-0.2, 0, 1},
        {0, 0, 1},
        {12, 1, 8},
        {QStringLiteral("0.35"), 0.35, 1},
        {QStringLiteral(" 5 "), 1, 5},
        {QStringLiteral("dim"), 0, 1},
        {QStringLiteral(""), 0, 1},
        {nan, 0.15, 4},
        {inf, 0.15, 4},
        {-inf, 0.15, 4},
        {QStringLiteral("nan"), 0.15, 4},
        {QStringLiteral("inf"), 0.15, 4},
    };
    for (const Case& c : cases) {
        // A new store for each case keeps earlier values from leaking into this one.
        TempDefaults store;
        store->set(DynamicBackgroundDim::key, c.stored);
        store->set(DynamicBackgroundSaturation::key, c.stored);
        const auto reread = store.reopen();
        EXPECT_DOUBLE_EQ(DynamicBackgroundDim::saved(*reread), c.dim) << c.stored.toString().toStdString();
        EXPECT_DOUBLE_EQ(DynamicBackgroundSaturation::saved(*reread), c.saturation)
            << c.stored.toString().toStdString();
    }

    // Keys that were never written give the same defaults as non-finite values.
    TempDefaults empty;
    EXPECT_DOUBLE_EQ(DynamicBackgroundDim::saved(empty.defaults()), 0.15);
    EXPECT_DOUBLE_EQ(DynamicBackgroundSaturation::saved(empty.defaults()), 4);
}

TEST(BackgroundSettingsTest, StoredNamesMatchExactly)
{
    EXPECT_EQ(fromRaw<WidgetBackground>(u"dynamicGlass"), WidgetBackground::dynamicGlass);
    EXPECT_EQ(fromRaw<WidgetBackground>(u"Glass"), std::nullopt);
    EXPECT_EQ(fromRaw<WidgetBackground>(u"glass "), std::nullopt);
    EXPECT_EQ(allCases<WidgetBackground>(),
              (std::vector{WidgetBackground::standard, WidgetBackground::dynamic, WidgetBackground::glass,
                           WidgetBackground::dynamicGlass}));
    // Every style must survive the trip to its stored name and back, or a saved choice would be
    // lost on reading.
    for (const WidgetBackground style : allCases<WidgetBackground>()) {
        EXPECT_EQ(fromRaw<WidgetBackground>(rawValue(style)), style);
    }

    EXPECT_EQ(allCases<DynamicGlassTone>(), (std::vector{DynamicGlassTone::black, DynamicGlassTone::colored}));
    EXPECT_EQ(rawValue(DynamicGlassTone::colored), QStringLiteral("colored"));
    EXPECT_EQ(fromRaw<DynamicGlassTone>(u"coloured"), std::nullopt);

    EXPECT_EQ(allCases<AppArtworkSource>(),
              (std::vector{AppArtworkSource::automatic, AppArtworkSource::appleCatalog, AppArtworkSource::spotify}));
    EXPECT_EQ(rawValue(AppArtworkSource::appleCatalog), QStringLiteral("appleCatalog"));
    EXPECT_EQ(fromRaw<AppArtworkSource>(u"AppleCatalog"), std::nullopt);
}
