/*
 * Follows a cover lookup from the search address, through decoding the reply and choosing a
 * result, to the address of the larger cover. The tests pass literal input straight to
 * ArtworkService and AppleSearchResponse, so none depends on another. Matching ignores the same
 * differences in case and accents that normalization removes.
 */
#include "artwork/ArtworkService.h"

#include <gtest/gtest.h>

using namespace vt;
using Result = AppleSearchResponse::Result;

namespace {

// The cover address shows which result was picked, so a test passes its own where candidates must
// be told apart.
Result result(const char* title, const char* artist, const char* album,
              const char* cover = "https://a.example/100x100bb.jpg")
{
    Result r;
    r.trackName = QString::fromUtf8(title);
    r.artistName = QString::fromUtf8(artist);
    r.collectionName = QString::fromUtf8(album);
    r.artworkUrl100 = QUrl(QString::fromUtf8(cover));
    return r;
}

} // namespace

TEST(ArtworkServiceTest, NormalizationFoldsCaseAndAccentsAndDropsTheRest)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // What remains is joined without spaces, so "(Live)" stays in the title as "live". The vowel
    // signs of the Hindi word survive, although the accent on "é" is dropped.
    const std::vector<Case> cases{
        {"Café del Mar", "cafedelmar"},
        {"CAFE DEL MAR", "cafedelmar"},
        {"Energy 52", "energy52"},
        {"Song (Live)", "songlive"},
        {"AC/DC", "acdc"},
        {"Beyoncé — Halo!", "beyoncehalo"},
        {"東京 Tokyo", "東京tokyo"},
        {"नमस्ते", "नमस्ते"},
        {"?!... ---", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArtworkService::normalized(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST(ArtworkServiceTest, FirstResultMatchingTitleArtistAndAlbumWins)
{
    const QList<Result> results{
        result("Cafe Del Mar (Live)", "ENERGY 52", "Live"),
        result("Cafe Del Mar", "ENERGY 52", "Cafe Del Mar (Remixes)", "https://a.example/first.jpg"),
        result("Café del Mar", "Energy 52", "Café del Mar", "https://a.example/second.jpg"),
    };
    // With no album given, title and artist decide and the earliest match wins. The live version
    // drops out because "cafedelmarlive" is not "cafedelmar".
    const auto anyAlbum =
        ArtworkService::matchingResult(results, QStringLiteral("Café del Mar"), QStringLiteral("Energy 52"), {});
    ASSERT_TRUE(anyAlbum);
    EXPECT_EQ(anyAlbum->artworkUrl100, QUrl(QStringLiteral("https://a.example/first.jpg")));

    // Naming the album rules out the remix entry, since "cafedelmarremixes" differs from
    // "cafedelmar", so the later result wins.
    const auto album = ArtworkService::matchingResult(results, QStringLiteral("Café del Mar"),
                                                      QStringLiteral("Energy 52"), QStringLiteral("cafe del mar"));
    ASSERT_TRUE(album);
    EXPECT_EQ(album->artworkUrl100, QUrl(QStringLiteral("https://a.example/second.jpg")));

    EXPECT_FALSE(
        ArtworkService::matchingResult(results, QStringLiteral("Cafe Del Mar"), QStringLiteral("Energy 53"), {}));
    EXPECT_FALSE(ArtworkService::matchingResult(results, QStringLiteral("Song (Live)"), QStringLiteral("x"), {}));
    // A song whose title or artist is only punctuation matches nothing, not
    // even a result with empty fields.
    EXPECT_FALSE(ArtworkService::matchingResult({Result{}}, QStringLiteral("..."), QStringLiteral("Energy 52"), {}));
    EXPECT_FALSE(ArtworkService::matchingResult({Result{}}, QStringLiteral("Song"), QStringLiteral("!"), {}));
}

TEST(ArtworkServiceTest, RepliesWithoutResultsOrWithWrongTypesAreUnusable)
{
    // A null artist and an absent cover address both decode to unset fields, and an unknown key is
    // ignored.
    const auto ok = AppleSearchResponse::decode(
        R"({"resultCount":2,"results":[{"trackName":"A","artistName":null,"extra":5},
            {"trackName":"B","artworkUrl100":"https://a.example/100x100.jpg"}]})");
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->results.size(), 2);
    EXPECT_EQ(ok->results[0].trackName, QStringLiteral("A"));
    EXPECT_FALSE(ok->results[0].artistName);
    EXPECT_FALSE(ok->results[0].artworkUrl100);
    EXPECT_EQ(ok->results[1].artworkUrl100, QUrl(QStringLiteral("https://a.example/100x100.jpg")));

    // One badly typed entry rejects the whole reply: a numeric trackName fails, whereas the null
    // artist above was accepted.
    for (const char* body : {"", "[]", "{}", R"({"results":{}})", R"({"results":[1]})",
                             R"({"results":[{"trackName":7}]})", "{\"results\":[}"}) {
        EXPECT_FALSE(AppleSearchResponse::decode(body)) << body;
    }
}

TEST(ArtworkServiceTest, CoverAndSearchAddresses)
{
    EXPECT_EQ(ArtworkService::coverURL(QUrl(QStringLiteral("https://is1.example/a/100x100bb.jpg"))),
              QUrl(QStringLiteral("https://is1.example/a/1000x1000bb.jpg")));
    // An address without the 100x100 size comes back unchanged.
    EXPECT_EQ(ArtworkService::coverURL(QUrl(QStringLiteral("https://is1.example/a/60x60bb.jpg"))),
              QUrl(QStringLiteral("https://is1.example/a/60x60bb.jpg")));

    const auto search = ArtworkService::searchURL(QUrl(QStringLiteral("https://itunes.example")), QStringLiteral("A+B"),
                                                  QStringLiteral("C&D"));
    ASSERT_TRUE(search);
    // The encoded form is compared because a bare "&" would end the term early and a bare "+" may
    // be read as a space.
    EXPECT_EQ(search->toEncoded(), "https://itunes.example/search?term=A%2BB%20C%26D&entity=song&limit=25");
    EXPECT_FALSE(ArtworkService::searchURL(QUrl(), QStringLiteral("A"), QStringLiteral("B")));
    EXPECT_FALSE(ArtworkService::searchURL(QUrl(QStringLiteral("http://itunes.example")), QStringLiteral("A"),
                                           QStringLiteral("B")));
}
