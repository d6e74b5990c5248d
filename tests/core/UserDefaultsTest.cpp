#include "core/Endpoints.h"
#include "core/UserDefaults.h"
#include "support/TempDefaults.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vt;

TEST(UserDefaultsTest, LooseReadsSurviveTheFile)
{
    test::TempDefaults temp;
    temp->set("flag", true);
    temp->set("yesText", "yes");
    temp->set("oneText", "1");
    temp->set("otherText", "maybe");
    temp->set("dim", 0.25);
    temp->set("numericText", "1.7");
    temp->set("word", "balanced");

    // Read back through a second store, as after a restart: everything comes
    // from the file as text.
    const auto reread = temp.reopen();
    EXPECT_TRUE(reread->boolean("flag"));
    EXPECT_TRUE(reread->boolean("yesText"));
    EXPECT_TRUE(reread->boolean("oneText"));
    EXPECT_FALSE(reread->boolean("otherText"));
    EXPECT_EQ(reread->optionalBoolean("otherText"), std::nullopt);
    EXPECT_FALSE(reread->boolean("absent"));
    EXPECT_DOUBLE_EQ(reread->number("dim"), 0.25);
    EXPECT_DOUBLE_EQ(reread->number("numericText"), 1.7);
    EXPECT_DOUBLE_EQ(reread->number("word"), 0);
    EXPECT_EQ(reread->optionalNumber("word"), std::nullopt);
    EXPECT_EQ(reread->optionalNumber("absent"), std::nullopt);
    EXPECT_EQ(reread->string("word"), QStringLiteral("balanced"));
    EXPECT_EQ(reread->string("absent"), std::nullopt);
    EXPECT_TRUE(reread->contains("dim"));
    EXPECT_FALSE(reread->contains("absent"));
}

TEST(UserDefaultsTest, AMapIsOneValue)
{
    test::TempDefaults temp;
    QVariantMap mappings;
    mappings.insert("spotify:abc|1.00", "4uLU6hMCjMI75M1A2tKUQC");
    mappings.insert("key/with/slashes", "x");
    temp->set("spicyTrackMappings", mappings);

    const auto reread = temp.reopen();
    EXPECT_EQ(reread->map("spicyTrackMappings"), mappings);
    EXPECT_FALSE(reread->contains("spicyTrackMappings/key"));
    EXPECT_TRUE(reread->map("absent").isEmpty());

    reread->remove("spicyTrackMappings");
    EXPECT_FALSE(temp.reopen()->contains("spicyTrackMappings"));
}

TEST(EndpointsTest, ShippedDefaultsAndUsableBases)
{
    const Endpoints& shipped = Endpoints::shipped();
    EXPECT_EQ(shipped.lrclib, QUrl("https://lrclib.net"));
    EXPECT_EQ(shipped.spotifyAccounts, QUrl("https://accounts.spotify.com"));
    EXPECT_EQ(shipped.spotifyApi, QUrl("https://api.spotify.com"));
    EXPECT_EQ(shipped.catalogSearch, QUrl("https://itunes.apple.com"));
    EXPECT_EQ(shipped.spotifyTrackLinkHost, QStringLiteral("open.spotify.com"));
    EXPECT_EQ(shipped.imageHosts, (QStringList{"googleusercontent.com", "yt3.ggpht.com"}));

    struct Case {
        const char* url;
        bool usable;
    };
    for (const Case& c : {Case{"https://lrclib.net", true}, Case{"http://127.0.0.1:8080", true},
                          Case{"http://localhost:1", true}, Case{"http://[::1]:9/", true},
                          Case{"http://lrclib.net", false}, Case{"ftp://127.0.0.1", false}, Case{"", false},
                          Case{"https://", false}}) {
        EXPECT_EQ(Endpoints::isUsableBase(QUrl(c.url)), c.usable) << c.url;
    }
}
