/*
 * Drives PlayerModel through whole passes with fake services, a manual clock and temporary
 * settings, and checks what it then shows, stores and asks for. A test fills fields of Harness,
 * makes the model from them, and runs passes with refresh(). The fakes answer from those fields
 * and log their names in a shared call list, so tests can check which services ran, in what order
 * and how often. Event loop turns and clock time are separate: settle() moves the first, advancing
 * the clock the second. PreparingGate additionally holds back cover preparation, to put a change
 * in the middle of it.
 */
#include "model/PlayerModel.h"

#include "artwork/BackgroundArtworkPalette.h"
#include "artwork/PreparedArtwork.h"
#include "artwork/SolidArtworkColor.h"
#include "core/AppBrand.h"
#include "core/UserError.h"
#include "lyrics/SpicyLyricsService.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/ShortPaletteBitmap.h"
#include "support/SolidPng.h"
#include "support/TempDefaults.h"

#include <QCoroSignal>
#include <QRegularExpression>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace vt;

namespace {

using Player = PlayerServices::Player;

// Builds a report with fixed details around the given title. Some tests rely on the numbers: the
// duration of 200 is the base for the reload rules and the cap for the playback position, and
// playback starts at 10.
MusicSnapshot report(PlaybackSource source, const QString& trackID, const QString& title, bool playing = true)
{
    return MusicSnapshot{.source = source,
                         .trackID = trackID,
                         .title = title,
                         .artist = QStringLiteral("Artist"),
                         .album = QStringLiteral("Album"),
                         .duration = 200,
                         .position = 10,
                         .isPlaying = playing};
}

// The track identifier contains the title, so two reports with different titles differ in both. A
// test that wants to change the title alone has to start from report() with an identifier of its
// own.
MusicSnapshot systemReport(const QString& bundle, const QString& title, bool playing = true)
{
    MusicSnapshot r = report(PlaybackSource::system, bundle + QStringLiteral(":") + title, title, playing);
    r.sourceBundleIdentifier = bundle;
    return r;
}

QByteArray png(int width)
{
    // Half as high as wide, for example 300 by 150. The red fill lets a test tell this cover from
    // one that came through the artwork service.
    return test::solidPng({width, width / 2}, QColor(200, 40, 40));
}

// Starts a pass without waiting for it; `done` turns true when it ends.
QCoro::Task<void> refreshUntilDone(PlayerModel* model, bool* done)
{
    // QCoro tasks start at once and run to their first wait, so the pass is already under way when
    // the caller gets the task back. The flag is reached through a pointer and must live until the
    // pass has ended.
    co_await model->refresh();
    *done = true;
}

// Holds the thread covers are prepared on, so that a cover is still being
// prepared while the test changes what the model shows.
struct PreparingGate {
    // Must stay declared before the future below. Members are initialised in order of declaration,
    // and the task may acquire the semaphore as soon as it is started.
    QSemaphore released;
    bool opened = false;
    // Occupies the executor from construction on, so a gate has to be made before the pass whose
    // cover it should hold back, and after passes that should run freely.
    QFuture<void> holding = PreparedArtwork::executor().run([this] { released.acquire(); });

    // Opens the gate even when a failed assertion leaves the test early; otherwise the task would
    // block its thread for good and go on using a destroyed semaphore.
    ~PreparingGate() { open(); }
    void open()
    {
        // Tests open the gate by hand and the destructor calls this again, so the flag limits it
        // to one release.
        if (!opened) {
            opened = true;
            released.release();
        }
        // Waiting here makes sure the task has finished with the semaphore before the gate can be
        // destroyed. It also means the executor is free again when open() returns.
        holding.waitForFinished();
    }
};

// Makes back-to-back lines of three seconds without word timing: a count of 2 gives 0 to 3 and 3
// to 6. The provider name matters as well, since the model works it into its status sentences.
LyricsTimeline lines(const QString& provider, int count)
{
    LyricsTimeline timeline{LyricSyncKind::line, {}, provider};
    for (int i = 0; i < count; ++i) {
        LyricLine line;
        line.text = QStringLiteral("line %1").arg(i);
        line.start = i * 3.0;
        line.end = i * 3.0 + 3;
        timeline.lines.append(line);
    }
    return timeline;
}

// Fakes for every service the model uses. Each reader answers from its
// field after `delay` seconds on the manual clock and records its name.
struct Harness {
    // The model receives this clock by reference and the services point back into the harness, so
    // a harness has to outlive its model and must not be moved while one exists. Declaring it
    // first in a test ensures the order.
    test::ManualClock clock;
    test::TempDefaults temp;
    // One log for readers, lyrics and artwork, in order of the calls. Tests filter it by name,
    // because lyrics and artwork loads add entries next to the ones under test.
    QStringList calls;

    // A player with an entry here is running and answers with it. One without an entry fails, with
    // the text from the failure map or with a default sentence.
    std::map<Player, MusicSnapshot> direct;
    std::map<Player, QString> directFailure;
    std::optional<MusicSnapshot> spotifast;
    std::optional<MusicSnapshot> kaset;
    std::optional<MusicSnapshot> nowPlaying;
    // Zero answers without waiting at all. With any other value the clock has to be advanced once
    // for each reader in the chain, which the refresh() helper does not do.
    double readerDelay = 0;

    std::optional<QString> accountID;
    std::optional<QString> spotifastID;
    QStringList catalog;
    std::optional<QString> catalogFailure;
    // Per-candidate answers of Spicy Lyrics: public and keyed.
    std::map<QString, LyricsTimeline> spicyPublic;
    std::map<QString, LyricsTimeline> spicyKeyed;
    // Affects the attempt without a key only, so a keyed attempt in the same load can still
    // succeed.
    std::optional<QString> spicyPublicFailure;
    double spicyDelay = 0;
    std::optional<QString> storedKey;
    LyricsTimeline lrclib = LyricsTimeline::empty();
    // Taken from the front, one for each attempt. An entry without an image is a failed attempt,
    // and so is an empty list.
    QList<std::optional<QImage>> artworkAnswers;

    // The value is a parameter and is copied when the call begins, so changing the field during
    // the delay does not alter an answer already on its way. Being static with explicit parameters
    // keeps everything the coroutine needs in its own frame.
    static QCoro::Task<std::optional<MusicSnapshot>> answer(Harness* h, QString name,
                                                            std::optional<MusicSnapshot> value)
    {
        h->calls.append(name);
        if (h->readerDelay > 0) {
            co_await h->clock.sleep(h->readerDelay);
        }
        co_return value;
    }

    static QCoro::Task<MusicSnapshot> readDirect(Harness* h, Player player)
    {
        const QString name = player == Player::music ? QStringLiteral("music") : QStringLiteral("spotify");
        h->calls.append(name);
        if (h->readerDelay > 0) {
            co_await h->clock.sleep(h->readerDelay);
        }
        // Unlike answer(), this looks its result up after the delay, so an entry set or removed in
        // the meantime counts.
        if (h->direct.count(player)) {
            co_return MusicSnapshot(h->direct.at(player));
        }
        throw UserError(h->directFailure.count(player) ? h->directFailure.at(player)
                                                       : name + QStringLiteral(" is not running."));
    }

    // Stands in for both Spicy Lyrics attempts; whether a key is passed decides which answers it
    // searches. An empty result means that no candidate matched, while a thrown error means the
    // service failed, and the model words the two differently.
    static QCoro::Task<std::optional<SpicyLyricsResult>> bestSync(Harness* h, QStringList candidates,
                                                                  std::optional<QString> key, CancelToken token)
    {
        // Logs the kind of attempt and its candidates, as in "spicy public a,b". Filtering for
        // "spicy public" therefore counts the public attempts, and the full text shows which
        // identifiers were tried and in what order.
        h->calls.append(key ? QStringLiteral("spicy keyed %1").arg(candidates.join(QLatin1Char(',')))
                            : QStringLiteral("spicy public %1").arg(candidates.join(QLatin1Char(','))));
        if (h->spicyDelay > 0) {
            co_await h->clock.sleep(h->spicyDelay, token);
        }
        // Comes after the log entry and the delay, so a failing attempt still counts as made and
        // takes as long as a successful one.
        if (!key && h->spicyPublicFailure) {
            throw UserError(*h->spicyPublicFailure);
        }
        const auto& answers = key ? h->spicyKeyed : h->spicyPublic;
        // The order of the candidates decides: the first with an answer wins and later ones are
        // not looked at. With candidates a and b and an answer for b alone, the result is b's.
        for (const QString& id : candidates) {
            if (answers.count(id)) {
                co_return SpicyLyricsResult{LyricsTimeline(answers.at(id))};
            }
        }
        co_return std::nullopt;
    }

    static QCoro::Task<QStringList> catalogAnswer(Harness* h)
    {
        h->calls.append(QStringLiteral("catalog"));
        // Logged before it throws. A catalog error differs from an empty list: the error skips
        // Spicy Lyrics altogether, while an empty list just offers no candidates.
        if (h->catalogFailure) {
            throw UserError(*h->catalogFailure);
        }
        co_return QStringList(h->catalog);
    }

    static QCoro::Task<std::optional<QString>> resolveSpotifast(Harness* h)
    {
        co_return std::optional<QString>(h->spotifastID);
    }

    static QCoro::Task<LyricsTimeline> lrclibAnswer(Harness* h)
    {
        h->calls.append(QStringLiteral("lrclib"));
        co_return LyricsTimeline(h->lrclib);
    }

    static QCoro::Task<std::optional<QImage>> artwork(Harness* h)
    {
        h->calls.append(QStringLiteral("artwork"));
        if (h->artworkAnswers.isEmpty()) {
            co_return std::nullopt;
        }
        co_return h->artworkAnswers.takeFirst();
    }

    // Runs the fallback only when Spicy Lyrics gave nothing, so an "lrclib" entry in the log
    // proves that the fallback was needed. Both arguments are taken by value and stay alive in the
    // frame while the fallback is awaited.
    static QCoro::Task<SpicyLyricsResult> choose(std::optional<SpicyLyricsResult> spicy,
                                                 std::function<QCoro::Task<LyricsTimeline>()> fallback)
    {
        if (spicy) {
            co_return *spicy;
        }
        LyricsTimeline timeline = co_await fallback();
        co_return SpicyLyricsResult{std::move(timeline)};
    }

    // Each call gives a new set of services over the same fields. The lambdas read the fields when
    // they are called, so a test can change an answer between passes without making a new model.
    PlayerServices services()
    {
        PlayerServices s;
        s.readDirect = [this](Player p) { return readDirect(this, p); };
        s.readSpotifast = [this] { return answer(this, QStringLiteral("spotifast"), spotifast); };
        s.readKaset = [this] { return answer(this, QStringLiteral("kaset"), kaset); };
        s.readNowPlaying = [this] { return answer(this, QStringLiteral("nowPlaying"), nowPlaying); };
        // Titles alone decide a match here, which is why tests that combine a direct report with
        // Now Playing give both the same title.
        s.nowPlayingMatches = [](const MusicSnapshot& a, const MusicSnapshot& b) { return a.title == b.title; };
        s.accountMatchingID = [this](const MusicSnapshot&) { return accountID; };
        s.resolveSpotifastID = [this](MusicSnapshot) { return resolveSpotifast(this); };
        s.catalogCandidates = [this](MusicSnapshot) { return catalogAnswer(this); };
        s.invalidateCatalog = [this](const MusicSnapshot&) { calls.append(QStringLiteral("invalidate")); };
        s.spicyBestSync = [this](QStringList c, std::optional<QString> k, CancelToken t) {
            return bestSync(this, c, k, t);
        };
        s.readSpicyKey = [this] { return storedKey; };
        s.lrclibLoad = [this](MusicSnapshot, CancelToken) { return lrclibAnswer(this); };
        s.chooseLyrics = [](std::optional<SpicyLyricsResult> spicy, std::function<QCoro::Task<LyricsTimeline>()> f,
                            CancelToken) { return choose(spicy, f); };
        s.resolveArtwork = [this](MusicSnapshot, AppArtworkSource, std::optional<QUrl>, CancelToken) {
            return artwork(this);
        };
        return s;
    }

    // Settings a test wants restored must be in the temporary store before this call, since the
    // model reads them while it is constructed.
    std::unique_ptr<PlayerModel> make() { return std::make_unique<PlayerModel>(services(), temp.defaults(), clock); }

    // Runs one pass to its end and then lets the loads it started go on. It leaves the clock
    // alone, so a load waiting for a delay or a retry is still waiting afterwards. A failed
    // assertion in here returns from this helper only; the test itself continues.
    void refresh(PlayerModel& model)
    {
        bool done = false;
        // The lambda is a temporary and gone after this statement, while the coroutine may still
        // be waiting. The model and the flag are therefore passed as parameters, which live in the
        // coroutine's frame, and not captured.
        [](PlayerModel* m, bool* d) -> QCoro::Task<void> {
            co_await m->refresh();
            *d = true;
        }(&model, &done);
        ASSERT_TRUE(test::pumpUntil([&] { return done; }));
        settle();
    }

    // Lets loads that wait on nothing but the event loop finish.
    void settle()
    {
        // The condition is never met, so the event loop is turned for the full limit of 50 each
        // time.
        test::pumpUntil([] { return false; }, 50);
    }
};

} // namespace

// Stores values that are out of range, of the wrong type or unknown, and checks the restored value
// and the stored one separately. Most settings are corrected in memory alone and keep their stored
// text. The two animation settings are the exception: "balanced" is replaced by "soft" in the
// store as well.
TEST(PlayerModelTest, RestoresSettingsWithoutWritingThemBack)
{
    Harness h;
    h.temp->set(QStringLiteral("lyricsAnimation"), QStringLiteral("balanced"));
    h.temp->set(QStringLiteral("wordLyricsStyle"), QStringLiteral("balanced"));
    h.temp->set(QStringLiteral("dynamicBackgroundDim"), 2.5);
    h.temp->set(QStringLiteral("dynamicBackgroundSaturation"), QStringLiteral("not a number"));
    h.temp->set(QStringLiteral("backgroundFrameRate"), QStringLiteral("fps75"));
    h.temp->set(QStringLiteral("dynamicGlassTone"), QStringLiteral("colored"));
    h.temp->set(QStringLiteral("appArtworkSource"), QStringLiteral("Spotify"));
    h.temp->set(QStringLiteral("directIntegration"), QStringLiteral("yes"));
    h.temp->set(QStringLiteral("widgetBackground"), QStringLiteral("Glass"));
    h.temp->set(QStringLiteral("hideWhenInactive"), true);
    // The system choice exists and can be set, as the table of provider cases shows, but a stored
    // "system" is restored as automatic.
    h.temp->set(QStringLiteral("provider"), QStringLiteral("system"));
    auto model = h.make();

    EXPECT_EQ(model->lyricsAnimation(), LyricsAnimation::soft);
    EXPECT_DOUBLE_EQ(model->dynamicBackgroundDim(), 1);
    EXPECT_DOUBLE_EQ(model->dynamicBackgroundSaturation(), 1) << "text that is no number reads as 0, clamped";
    // A frame rate that is not on offer falls back to 60 and is not rounded to a near one.
    EXPECT_EQ(model->backgroundFrameRate(), BackgroundFrameRate::fps60);
    EXPECT_EQ(model->dynamicGlassTone(), DynamicGlassTone::colored);
    EXPECT_EQ(model->artworkSource(), AppArtworkSource::automatic);
    EXPECT_TRUE(model->enabled());
    EXPECT_EQ(model->widgetBackground(), WidgetBackground::dynamic);
    EXPECT_TRUE(model->hideWhenInactive());
    EXPECT_EQ(model->provider(), MusicProviderChoice::automatic);

    // Reads through a reopened store, so the checks see what was really saved and not what the
    // model holds in memory.
    const auto stored = h.temp.reopen();
    EXPECT_EQ(stored->string(QStringLiteral("provider")), QStringLiteral("system")) << "not rewritten until changed";
    EXPECT_EQ(stored->string(QStringLiteral("widgetBackground")), QStringLiteral("Glass"));
    EXPECT_DOUBLE_EQ(stored->number(QStringLiteral("dynamicBackgroundDim")), 2.5);
    EXPECT_EQ(stored->string(QStringLiteral("lyricsAnimation")), QStringLiteral("soft"));
    EXPECT_EQ(stored->string(QStringLiteral("wordLyricsStyle")), QStringLiteral("soft"));

    EXPECT_TRUE(model->pinned());
    EXPECT_EQ(model->status(), QStringLiteral("Open your music player and start a song."));
    EXPECT_EQ(model->artworkStatus(), QStringLiteral("No artwork loaded"));
    EXPECT_EQ(model->spicyStatus(), QStringLiteral("Add a publishable key to connect Spicy Lyrics."));
    EXPECT_EQ(model->solidArtworkColor(), AppBrand::electricBlue());
    EXPECT_EQ(model->palette(), AppBrand::palette());
    EXPECT_EQ(model->presentation(), PlaybackPresentation::noTrack());
}

// The dim of 0.15 and the saturation of 4 also serve below as the stored result for values that
// are not finite, so the two tests have to change together.
TEST(PlayerModelTest, DefaultsWithNothingStored)
{
    Harness h;
    auto model = h.make();
    EXPECT_DOUBLE_EQ(model->dynamicBackgroundDim(), 0.15);
    EXPECT_DOUBLE_EQ(model->dynamicBackgroundSaturation(), 4);
    EXPECT_EQ(model->dynamicGlassTone(), DynamicGlassTone::black);
    EXPECT_FALSE(model->enabled());
    EXPECT_FALSE(model->showInFullScreenSpaces());
    EXPECT_EQ(model->widgetBackground(), WidgetBackground::dynamic);
}

// The getter returns exactly what was assigned while the store gets a usable value, so the two can
// differ until the next start: a dim of 2.5 stays 2.5 in the model but is stored as 1.
TEST(PlayerModelTest, SettersStoreTheClampedValueAndKeepTheAssignedOne)
{
    Harness h;
    auto model = h.make();
    model->setDynamicBackgroundDim(2.5);
    EXPECT_DOUBLE_EQ(model->dynamicBackgroundDim(), 2.5);
    EXPECT_DOUBLE_EQ(h.temp->number(QStringLiteral("dynamicBackgroundDim")), 1);
    // Clamping cannot repair a value that is not a number, so the default of 0.15 is stored in its
    // place.
    model->setDynamicBackgroundDim(std::nan(""));
    EXPECT_DOUBLE_EQ(h.temp->number(QStringLiteral("dynamicBackgroundDim")), 0.15);
    // The lower limit of the saturation is 1 and not 0, in line with the restored value in the
    // first test.
    model->setDynamicBackgroundSaturation(0);
    EXPECT_DOUBLE_EQ(h.temp->number(QStringLiteral("dynamicBackgroundSaturation")), 1);
    model->setDynamicBackgroundSaturation(INFINITY);
    EXPECT_DOUBLE_EQ(h.temp->number(QStringLiteral("dynamicBackgroundSaturation")), 4);

    model->setWidgetBackground(WidgetBackground::dynamicGlass);
    EXPECT_EQ(h.temp->string(QStringLiteral("widgetBackground")), QStringLiteral("dynamicGlass"));
    model->setDynamicGlassTone(DynamicGlassTone::colored);
    EXPECT_EQ(h.temp->string(QStringLiteral("dynamicGlassTone")), QStringLiteral("colored"));
    model->setBackgroundFrameRate(BackgroundFrameRate::fps144);
    EXPECT_EQ(h.temp->string(QStringLiteral("backgroundFrameRate")), QStringLiteral("fps144"));
    // False is already the value here. The key appearing in the store shows that the setter does
    // not skip equal values.
    model->setShowInFullScreenSpaces(false);
    EXPECT_TRUE(h.temp->contains(QStringLiteral("showInFullScreenSpaces"))) << "stored on every assignment";
    model->setProvider(MusicProviderChoice::spotify);
    EXPECT_EQ(h.temp->string(QStringLiteral("provider")), QStringLiteral("spotify"));
}

// Word-by-word display is no setting of its own: it is on whenever the animation is not "line". A
// second setting keeps the last word style, so that switching off and on again brings it back.
TEST(PlayerModelTest, WordByWordRemembersTheLastWordStyle)
{
    Harness h;
    h.temp->set(QStringLiteral("lyricsAnimation"), QStringLiteral("line"));
    h.temp->set(QStringLiteral("wordLyricsStyle"), QStringLiteral("balanced"));
    auto model = h.make();
    EXPECT_FALSE(model->wordByWordEnabled());
    model->setWordByWordEnabled(true);
    // The stored "balanced" is replaced by "soft" on restoring, so soft is what the switch brings
    // back. Choosing balanced afterwards, as below, is respected.
    EXPECT_EQ(model->lyricsAnimation(), LyricsAnimation::soft) << "the remembered style starts as soft";

    model->setLyricsAnimation(LyricsAnimation::balanced);
    EXPECT_EQ(h.temp->string(QStringLiteral("wordLyricsStyle")), QStringLiteral("balanced"));
    // Switching off writes "line" as the animation but must leave the remembered word style alone,
    // or the next switch on would have nothing to return to.
    model->setWordByWordEnabled(false);
    EXPECT_EQ(h.temp->string(QStringLiteral("lyricsAnimation")), QStringLiteral("line"));
    EXPECT_EQ(h.temp->string(QStringLiteral("wordLyricsStyle")), QStringLiteral("balanced"));
    model->setWordByWordEnabled(true);
    EXPECT_EQ(model->lyricsAnimation(), LyricsAnimation::balanced);
}

TEST(PlayerModelTest, LayoutSelection)
{
    Harness h;
    auto model = h.make();
    EXPECT_EQ(model->effectiveLayoutMode(), PlayerLayoutMode::full);
    model->selectLayout(PlayerLayoutMode::compact);
    EXPECT_TRUE(model->compact());
    EXPECT_EQ(model->effectiveLayoutMode(), PlayerLayoutMode::compact);
    model->selectLayout(PlayerLayoutMode::full);
    EXPECT_FALSE(model->compact());
}

// Each case gives the players' answers and expects the exact list of readers asked, repeats
// included. The order matters as much as the result, since a reader that has a playing song ends
// the search before later ones are asked.
TEST(PlayerModelTest, RefreshReadsThePlayersTheChoiceAsksFor)
{
    const auto music = report(PlaybackSource::appleMusic, QStringLiteral("m1"), QStringLiteral("Music song"));
    const auto spotifyPaused =
        report(PlaybackSource::spotify, QStringLiteral("spotify:track:x"), QStringLiteral("Spotify song"), false);
    const auto browser = systemReport(QStringLiteral("org.chromium.Chromium"), QStringLiteral("Browser song"));
    const auto spotifyNowPlaying = systemReport(QStringLiteral("com.spotify.client"), QStringLiteral("Spotify song"));
    const auto spotifastPlaying = [] {
        MusicSnapshot r = systemReport(QStringLiteral("spotifast.local-ipc"), QStringLiteral("Fast song"));
        return r;
    }();

    // An empty status means the sentence is not checked for that case. An empty title means that
    // no song may be shown at all.
    struct Case {
        const char* name;
        bool enabled;
        MusicProviderChoice provider;
        std::function<void(Harness&)> setUp;
        QStringList reads;
        std::optional<QString> title;
        QString status;
    };
    const QString noSong = QStringLiteral("Open your music player and start a song.");
    const std::vector<Case> cases = {
        {"direct off, Spotify chosen: nothing is read",
         false,
         MusicProviderChoice::spotify,
         [](Harness&) {},
         {},
         std::nullopt,
         noSong},
        {"automatic with Spotifast playing reads nothing else",
         true,
         MusicProviderChoice::automatic,
         [&](Harness& h) { h.spotifast = spotifastPlaying; },
         {QStringLiteral("spotifast")},
         QStringLiteral("Fast song"),
         {}},
        {"automatic: a paused pick sends the pass to Now Playing",
         true,
         MusicProviderChoice::automatic,
         [&](Harness& h) {
             // Music has no entry and so fails, yet the automatic chain goes on to the next
             // reader. The paused Spotify song is not enough to stop the search, and the browser
             // song, which is playing, wins in the end.
             h.direct[Player::spotify] = spotifyPaused;
             h.nowPlaying = browser;
         },
         {QStringLiteral("spotifast"), QStringLiteral("music"), QStringLiteral("spotify"), QStringLiteral("kaset"),
          QStringLiteral("nowPlaying")},
         QStringLiteral("Browser song"),
         {}},
        {"automatic with nothing anywhere ends in the fallback chain",
         true,
         MusicProviderChoice::automatic,
         [](Harness&) {},
         {QStringLiteral("spotifast"), QStringLiteral("music"), QStringLiteral("spotify"), QStringLiteral("kaset"),
          QStringLiteral("nowPlaying"), QStringLiteral("spotifast"), QStringLiteral("nowPlaying"),
          QStringLiteral("kaset")},
         std::nullopt,
         noSong},
        {"Music chosen and playing",
         true,
         MusicProviderChoice::appleMusic,
         [&](Harness& h) { h.direct[Player::music] = music; },
         {QStringLiteral("music")},
         QStringLiteral("Music song"),
         {}},
        {"Spotify chosen fails, Now Playing of Spotify stands in",
         true,
         MusicProviderChoice::spotify,
         [&](Harness& h) {
             // Now Playing may stand in because its report comes from the Spotify client. The next
             // case has the same failure with a browser report, and there the error is shown and
             // the browser's song is not.
             h.directFailure[Player::spotify] = QStringLiteral("Spotify is not running.");
             h.nowPlaying = spotifyNowPlaying;
         },
         {QStringLiteral("spotify"), QStringLiteral("nowPlaying")},
         QStringLiteral("Spotify song"),
         {}},
        {"Spotify chosen fails and Now Playing is another player: the error shows",
         true,
         MusicProviderChoice::spotify,
         [&](Harness& h) {
             h.directFailure[Player::spotify] = QStringLiteral("Spotify is not running.");
             h.nowPlaying = browser;
         },
         {QStringLiteral("spotify"), QStringLiteral("nowPlaying")},
         std::nullopt,
         QStringLiteral("Player access unavailable: Spotify is not running.")},
        {"System chosen still reads Spotifast first",
         true,
         MusicProviderChoice::system,
         [&](Harness& h) { h.nowPlaying = browser; },
         {QStringLiteral("spotifast"), QStringLiteral("nowPlaying"), QStringLiteral("kaset")},
         QStringLiteral("Browser song"),
         {}},
        {"direct off and automatic runs the fallback chain",
         false,
         MusicProviderChoice::automatic,
         [&](Harness& h) { h.kaset = browser; },
         {QStringLiteral("spotifast"), QStringLiteral("nowPlaying"), QStringLiteral("kaset")},
         QStringLiteral("Browser song"),
         {}},
    };
    for (const Case& c : cases) {
        Harness h;
        // Has to be stored before the model is made, because direct integration is restored on
        // construction. Going through enable() would add a pass of its own to the log.
        h.temp->set(QStringLiteral("directIntegration"), c.enabled);
        c.setUp(h);
        auto model = h.make();
        // Choosing a source runs one pass by itself.
        model->setProvider(c.provider);
        h.settle();
        // The anchored pattern keeps the readers and drops the catalog, lyrics and artwork entries
        // that a found song adds. Order and repeats are preserved, so a second read of Spotifast
        // shows.
        const QStringList reads =
            h.calls.filter(QRegularExpression(QStringLiteral("^(spotifast|music|spotify|kaset|nowPlaying)$")));
        EXPECT_EQ(reads, c.reads) << c.name;
        EXPECT_EQ(model->snapshot() ? std::optional<QString>(model->snapshot()->title) : std::nullopt, c.title)
            << c.name;
        if (!c.status.isEmpty()) {
            EXPECT_EQ(model->status(), c.status) << c.name;
        }
        EXPECT_FALSE(model->refreshing()) << c.name;
    }
}

// Now Playing reports repeat-one in both rounds, but the model takes it over only when Spotify
// itself says that repeat is on. With repeat off, the hint from Now Playing is ignored.
TEST(PlayerModelTest, SpotifyRepeatOneComesFromNowPlaying)
{
    for (bool repeatEnabled : {true, false}) {
        Harness h;
        h.temp->set(QStringLiteral("directIntegration"), true);
        h.temp->set(QStringLiteral("provider"), QStringLiteral("spotify"));
        MusicSnapshot spotify =
            report(PlaybackSource::spotify, QStringLiteral("spotify:track:x"), QStringLiteral("Song"));
        spotify.repeatEnabled = repeatEnabled;
        h.direct[Player::spotify] = spotify;
        MusicSnapshot nowPlaying = systemReport(QStringLiteral("com.spotify.client"), QStringLiteral("Song"));
        nowPlaying.repeatOne = true;
        h.nowPlaying = nowPlaying;
        auto model = h.make();
        h.refresh(*model);
        ASSERT_TRUE(model->snapshot());
        EXPECT_EQ(model->snapshot()->repeatOne, repeatEnabled);
    }
}

// With direct integration off, the chain asks Spotifast, Now Playing and Kaset in turn, and each
// takes one second. The song is in the last one, so a pass needs three steps of the clock to find
// it.
TEST(PlayerModelTest, PassesNeverOverlapAndSleepDropsTheResult)
{
    Harness h;
    h.kaset = systemReport(QStringLiteral("com.kaset"), QStringLiteral("Song"));
    h.readerDelay = 1;
    auto model = h.make();
    bool firstDone = false;
    [](PlayerModel* m, bool* d) -> QCoro::Task<void> {
        co_await m->refresh();
        *d = true;
    }(model.get(), &firstDone);
    EXPECT_TRUE(model->refreshing());
    bool secondDone = false;
    [](PlayerModel* m, bool* d) -> QCoro::Task<void> {
        co_await m->refresh();
        *d = true;
    }(model.get(), &secondDone);
    EXPECT_TRUE(secondDone) << "a call during a pass returns at once";
    // The single entry shows that the second call started no reader and did not queue a pass for
    // later.
    EXPECT_EQ(h.calls, QStringList{QStringLiteral("spotifast")});

    h.clock.advance(1);
    h.clock.advance(1);
    // Comes while the third reader is being waited for. That reader still delivers the song a
    // second later, so an empty snapshot means the result was thrown away and not that nothing was
    // found.
    model->prepareForSleep();
    h.clock.advance(1);
    ASSERT_TRUE(test::pumpUntil([&] { return firstDone; }));
    EXPECT_FALSE(model->snapshot()) << "the system slept while the pass waited";
    EXPECT_FALSE(model->refreshing());
    EXPECT_FALSE(model->isPlaying());
}

// A player may drop out of the reports for a moment. The song and its lyrics stay for three
// seconds meanwhile, with the position frozen, and after that everything belonging to the song is
// cleared together.
TEST(PlayerModelTest, AVanishedReportIsKeptForThreeSeconds)
{
    Harness h;
    h.kaset = systemReport(QStringLiteral("com.kaset"), QStringLiteral("Song"));
    h.lrclib = lines(QStringLiteral("LRCLIB"), 3);
    auto model = h.make();
    h.refresh(*model);
    ASSERT_TRUE(model->snapshot());
    EXPECT_EQ(model->lyrics().lines.size(), 3);
    const double before = model->interpolatedPosition(h.clock.now());

    h.kaset.reset();
    h.clock.advance(1);
    h.refresh(*model);
    const double frozen = model->interpolatedPosition(h.clock.now());
    // The position runs on until the first pass that misses the song: it stood at 10, one second
    // passed, and it freezes at 11.
    EXPECT_NEAR(frozen, before + 1, 1e-9);
    // The song was last seen 2.9 s ago and first missed 1.9 s ago, so it is kept by either count.
    h.clock.advance(1.9);
    h.refresh(*model);
    EXPECT_TRUE(model->snapshot()) << "still within three seconds";
    EXPECT_NEAR(model->interpolatedPosition(h.clock.now() + 5), frozen, 1e-9) << "the position stands still";

    // Now 4.1 s after the last sighting and 3.1 s after the first miss, past the limit by either
    // count.
    h.clock.advance(1.2);
    h.refresh(*model);
    EXPECT_FALSE(model->snapshot());
    EXPECT_TRUE(model->trackKey().isEmpty());
    EXPECT_TRUE(model->lyrics().lines.isEmpty());
    EXPECT_EQ(model->presentation(), PlaybackPresentation::noTrack());
    EXPECT_EQ(model->status(), QStringLiteral("Open your music player and start a song."));
    EXPECT_EQ(model->artworkStatus(), QStringLiteral("No active song"));
    EXPECT_EQ(model->palette(), AppBrand::palette());
}

// Checks which changes to a running song load its lyrics again: a clearly different duration,
// another album, or a Spotify identifier that was not known before. Small shifts and a lost
// identifier must not, or an unsteady player would cause endless loads.
TEST(PlayerModelTest, SameSongReloadRules)
{
    Harness h;
    MusicSnapshot song = report(PlaybackSource::system, QStringLiteral("np:1"), QStringLiteral("Song"));
    song.sourceBundleIdentifier = QStringLiteral("com.kaset");
    h.kaset = song;
    // With one catalog candidate every lyrics load asks the public service once, so counting those
    // calls counts the loads.
    h.catalog = {QStringLiteral("4uLU6hMCjMI75M1A2tKUQC")};
    auto model = h.make();
    h.refresh(*model);
    EXPECT_EQ(h.calls.filter(QStringLiteral("spicy public")).size(), 1);
    EXPECT_EQ(model->status(), QStringLiteral("No matching lyrics for this version."));

    // Returns the total since the start and not the increase, so an unchanged number means that no
    // load ran.
    auto countAfter = [&](MusicSnapshot next) {
        h.kaset = next;
        h.clock.advance(0.5);
        h.refresh(*model);
        return h.calls.filter(QStringLiteral("spicy public")).size();
    };
    MusicSnapshot next = song;
    next.duration = 201;
    EXPECT_EQ(countAfter(next), 1) << "a duration change of 1 s is no reload";
    // The duration is now 2.5 s away from the first report and 1.5 s from the last one, while the
    // 1 s change above was tolerated.
    next.duration = 202.5;
    EXPECT_EQ(countAfter(next), 2);
    next.album = QStringLiteral("Album (Deluxe)");
    EXPECT_EQ(countAfter(next), 3);
    h.spotifastID = QStringLiteral("0VjIjW4GlUZAMYd2vXMi3b");
    EXPECT_EQ(countAfter(next), 4) << "a newly known Spotify identifier reloads";
    EXPECT_EQ(countAfter(next), 4);
    h.spotifastID.reset();
    EXPECT_EQ(countAfter(next), 4) << "losing the identifier does not";

    // The track identifier stays "np:1" because the song was built with report(), so the title
    // alone has to make this a different song.
    next.title = QStringLiteral("Song (Live)");
    // Taken right before the change, because earlier attempts, retries included, are already in
    // the log. The difference of one then belongs to the new song.
    const int artworkLoads = int(h.calls.filter(QStringLiteral("artwork")).size());
    countAfter(next);
    EXPECT_EQ(h.calls.filter(QStringLiteral("artwork")).size(), artworkLoads + 1) << "a new title is a new track key";
}

// A cover sent by the player itself replaces the current one only if it is not narrower. The
// sequence 300, 1200, 400 therefore ends at 1200.
TEST(PlayerModelTest, ThePlayersOwnArtworkNeverNarrows)
{
    Harness h;
    MusicSnapshot song = systemReport(QStringLiteral("com.kaset"), QStringLiteral("Song"));
    h.kaset = song;
    // The artwork service has no picture for this song, so every cover shown here must come from
    // the player's own data.
    h.artworkAnswers = {std::nullopt, std::nullopt, std::nullopt};
    auto model = h.make();
    h.refresh(*model);

    // Sends the same song again with a cover of the given width, so the model treats it as an
    // update and not as a new track.
    auto deliver = [&](int width, bool withURL) {
        MusicSnapshot next = song;
        next.artworkData = png(width);
        if (withURL) {
            next.artworkURL = QUrl(QStringLiteral("https://example.invalid/cover.jpg"));
        }
        h.kaset = next;
        h.clock.advance(0.5);
        h.refresh(*model);
    };
    deliver(300, false);
    ASSERT_TRUE(model->artwork());
    EXPECT_EQ(model->artwork()->width(), 300);
    EXPECT_EQ(model->artworkStatus(), QStringLiteral("Artwork from current player"));
    EXPECT_EQ(model->solidArtworkColor(), SolidArtworkColor::extract(model->artwork()));
    deliver(1200, false);
    EXPECT_EQ(model->artwork()->width(), 1200);
    deliver(400, false);
    EXPECT_EQ(model->artwork()->width(), 1200) << "a narrower picture never replaces a wider one";

    const int loads = int(h.calls.filter(QStringLiteral("artwork")).size());
    // A second harness and model start afresh, so the wide cover from above cannot influence the
    // choice. The first one's load count was saved to show that it is not touched.
    Harness other;
    other.kaset = song;
    auto second = other.make();
    other.refresh(*second);
    const int before = int(other.calls.filter(QStringLiteral("artwork")).size());
    MusicSnapshot small = song;
    small.artworkData = png(300);
    small.artworkURL = QUrl(QStringLiteral("https://example.invalid/cover.jpg"));
    other.kaset = small;
    // Half a second is well below the two seconds before a failed artwork load tries again, so the
    // extra call comes from the new report and not from a retry.
    other.clock.advance(0.5);
    other.refresh(*second);
    EXPECT_EQ(other.calls.filter(QStringLiteral("artwork")).size(), before + 1)
        << "a small cover with an address loads a better one";
    EXPECT_EQ(h.calls.filter(QStringLiteral("artwork")).size(), loads);
}

// For a song already on show, the pass itself waits until the cover is prepared, but the event
// loop keeps turning. The gate holds the preparation to make that waiting visible.
TEST(PlayerModelTest, APlayersCoverIsPreparedOffTheMainThread)
{
    Harness h;
    MusicSnapshot song = systemReport(QStringLiteral("com.kaset"), QStringLiteral("Song"));
    h.kaset = song;
    auto model = h.make();
    h.refresh(*model);

    MusicSnapshot next = song;
    // The bitmap uses a colour table. The model has to hand out a plain RGB image, since the
    // format is checked after the gate opens.
    next.artworkData = test::shortPaletteBitmap();
    h.kaset = next;
    h.clock.advance(0.5);
    // Made after the first pass, so it holds back the cover of the next report alone.
    PreparingGate gate;
    bool done = false;
    auto pass = refreshUntilDone(model.get(), &done);
    h.settle();
    EXPECT_FALSE(done) << "the pass waits for its cover while the main thread goes on";
    EXPECT_FALSE(model->artwork());

    gate.open();
    ASSERT_TRUE(test::pumpUntil([&] { return done; }));
    ASSERT_TRUE(model->artwork());
    EXPECT_EQ(model->artwork()->format(), QImage::Format_RGB32) << "never an indexed image";
    EXPECT_EQ(model->artwork()->size(), QSize(8, 8));
    EXPECT_EQ(model->artworkStatus(), QStringLiteral("Artwork from current player"));
    // The solid colour and the palette must match the picture on show, so they are derived from
    // the finished cover again and compared.
    EXPECT_EQ(model->solidArtworkColor(), SolidArtworkColor::extract(model->artwork()));
    EXPECT_EQ(model->palette(), BackgroundArtworkPalette::extract(*model->artwork()));
}

// A cover may finish after what it was meant for has changed. Two ways are covered: another song
// has taken over, or a newer artwork load has begun for the same song.
TEST(PlayerModelTest, ACoverPreparedForAnOlderSongOrLoadIsDropped)
{
    {
        // A new song's cover is still being prepared when the next song comes.
        Harness h;
        MusicSnapshot first = systemReport(QStringLiteral("com.kaset"), QStringLiteral("First"));
        first.artworkData = png(640);
        h.kaset = first;
        auto model = h.make();
        PreparingGate gate;
        // This pass ends although the gate is closed: for a new song the cover is prepared beside
        // the pass. In the second half the song is already known, and there the pass itself waits.
        h.refresh(*model);
        EXPECT_EQ(model->artworkStatus(), QStringLiteral("Loading artwork…"));
        h.kaset = systemReport(QStringLiteral("com.kaset"), QStringLiteral("Second"));
        h.clock.advance(0.5);
        h.refresh(*model);
        // Opened after the second song has taken over, so the first song's cover arrives late and
        // has to be discarded.
        gate.open();
        h.settle();
        EXPECT_EQ(model->snapshot()->title, QStringLiteral("Second"));
        EXPECT_FALSE(model->artwork()) << "the first song's cover is never shown for the second";
        EXPECT_EQ(model->palette(), AppBrand::palette());
        // The second song brings no cover and its first attempt found none. The clock stands
        // still, so the load is still waiting for its retry.
        EXPECT_EQ(model->artworkStatus(), QStringLiteral("Loading artwork…"));
    }
    {
        // The same song's cover is being prepared in a pass when the user
        // picks another artwork source, which starts a new load.
        Harness h;
        MusicSnapshot song = systemReport(QStringLiteral("com.kaset"), QStringLiteral("Song"));
        h.kaset = song;
        auto model = h.make();
        h.refresh(*model);
        MusicSnapshot next = song;
        next.artworkData = png(640);
        h.kaset = next;
        h.clock.advance(0.5);
        PreparingGate gate;
        bool done = false;
        auto pass = refreshUntilDone(model.get(), &done);
        // Dark blue, unlike the red of the player's cover, so a single pixel tells which of the
        // two is shown at the end.
        QImage catalog(800, 800, QImage::Format_RGB32);
        catalog.fill(Qt::darkBlue);
        h.artworkAnswers = {catalog};
        model->setArtworkSource(AppArtworkSource::appleCatalog);
        // The catalog picture is there as soon as the setter returns, although the preparing
        // thread is still held. So it is already in place when the older cover is released.
        ASSERT_TRUE(model->artwork());
        gate.open();
        ASSERT_TRUE(test::pumpUntil([&] { return done; }));
        h.settle();
        ASSERT_TRUE(model->artwork());
        EXPECT_EQ(model->artwork()->pixelColor(0, 0), QColor(Qt::darkBlue)) << "the older load's cover stays out";
        EXPECT_EQ(model->artworkStatus(), QStringLiteral("Artwork loaded · Apple Music"));
    }
}

// A load goes through catalog candidates, the public Spicy Lyrics attempt, the attempt with a key
// and finally LRCLIB. Each case stops or fails at a different point and expects the matching pair
// of sentences: one about the connection, one about the song.
TEST(PlayerModelTest, LyricsStatusSentences)
{
    const QString id = QStringLiteral("4uLU6hMCjMI75M1A2tKUQC");
    struct Case {
        const char* name;
        std::function<void(Harness&)> setUp;
        QString spicyStatus;
        QString status;
    };
    const std::vector<Case> cases = {
        {"no identifier anywhere",
         [](Harness& h) {
             // No catalog candidate and no identifier from Spotifast leave nothing to ask Spicy
             // Lyrics for. The provider text of the fallback is appended to the connection
             // sentence, even when it reports no match.
             h.lrclib = LyricsTimeline{LyricSyncKind::staticText, {}, QStringLiteral("LRCLIB · No match")};
         },
         QStringLiteral("Private lyrics connection unavailable on this build; using LRCLIB. · LRCLIB · No match"),
         QStringLiteral("No matching lyrics for this version.")},
        {"candidates, public backend has nothing, no key",
         [&](Harness& h) {
             h.catalog = {id};
             h.lrclib = lines(QStringLiteral("LRCLIB"), 2);
         },
         QStringLiteral("Add a publishable key; using LRCLIB."), QStringLiteral("")},
        {"public backend finds lyrics",
         [&](Harness& h) {
             h.catalog = {id};
             h.spicyPublic[id] = lines(QStringLiteral("Spicy Lyrics"), 4);
         },
         QStringLiteral("Connected · Spicy Lyrics"), QStringLiteral("")},
        {"keyed attempt finds the second candidate",
         [&](Harness& h) {
             // The first candidate has no answer, so the load succeeds only if all candidates are
             // passed on. The public attempt finds nothing before that, because no public answer
             // is set.
             h.catalog = {QStringLiteral("0VjIjW4GlUZAMYd2vXMi3b"), id};
             h.storedKey = QStringLiteral("key");
             h.spicyKeyed[id] = lines(QStringLiteral("Spicy Lyrics · Syllable"), 4);
         },
         QStringLiteral("Connected · Spicy Lyrics · Syllable"), QStringLiteral("")},
        {"keyed attempt finds nothing",
         [&](Harness& h) {
             h.catalog = {id};
             h.storedKey = QStringLiteral("key");
             h.lrclib = lines(QStringLiteral("LRCLIB"), 2);
         },
         QStringLiteral("No Spicy Lyrics match; using LRCLIB."), QStringLiteral("")},
        {"public failure is replaced by the keyed outcome",
         [&](Harness& h) {
             h.catalog = {id};
             // The keyed attempt still runs after this failure, and its success replaces the error
             // text. The next case leaves out the key, and there the same error stays visible.
             h.spicyPublicFailure = QStringLiteral("Spicy Lyrics is cooling down.");
             h.storedKey = QStringLiteral("key");
             h.spicyKeyed[id] = lines(QStringLiteral("Spicy"), 1);
         },
         QStringLiteral("Connected · Spicy"), QStringLiteral("")},
        {"public failure without a key stays",
         [&](Harness& h) {
             h.catalog = {id};
             h.spicyPublicFailure = QStringLiteral("Spicy Lyrics is cooling down.");
             h.lrclib = lines(QStringLiteral("LRCLIB"), 1);
         },
         QStringLiteral("Spicy Lyrics is cooling down. · LRCLIB fallback"), QStringLiteral("")},
        {"catalog failure skips Spicy Lyrics even with a key",
         [&](Harness& h) {
             h.catalogFailure = QStringLiteral("The catalog is unavailable.");
             // The key is set so that a skipped keyed attempt cannot be explained by a missing
             // key.
             h.storedKey = QStringLiteral("key");
             h.lrclib = lines(QStringLiteral("LRCLIB"), 1);
         },
         QStringLiteral("The catalog is unavailable. · LRCLIB fallback"), QStringLiteral("")},
    };
    for (const Case& c : cases) {
        Harness h;
        h.kaset = systemReport(QStringLiteral("com.kaset"), QStringLiteral("Song"));
        c.setUp(h);
        auto model = h.make();
        h.refresh(*model);
        EXPECT_EQ(model->spicyStatus(), c.spicyStatus) << c.name;
        // An empty sentence means that lyrics are on show. The first case expects the "no match"
        // sentence because its timeline has no lines.
        EXPECT_EQ(model->status(), c.status) << c.name;
        // Ready means that the load is over, not that it found something: it holds for the case
        // without lyrics too.
        EXPECT_EQ(model->presentation(), PlaybackPresentation::ready()) << c.name;
        // Picks out the catalog failure by its text. No Spicy Lyrics call of either kind may
        // appear in the log there.
        if (c.spicyStatus.startsWith(QStringLiteral("The catalog"))) {
            EXPECT_TRUE(h.calls.filter(QStringLiteral("spicy")).isEmpty()) << c.name;
        }
    }
}

// A link chosen by the user is stored under a key made from the recording. It must replace the
// automatic identifier for that recording and leave other songs alone.
TEST(PlayerModelTest, TrackLinksApplyOnlyToTheirOwnSong)
{
    const QString linked = QStringLiteral("4uLU6hMCjMI75M1A2tKUQC");
    const QString automatic = QStringLiteral("0VjIjW4GlUZAMYd2vXMi3b");
    Harness h;
    const MusicSnapshot song = systemReport(QStringLiteral("com.kaset"), QStringLiteral("Song"));
    h.kaset = song;
    h.spotifastID = automatic;
    QVariantMap mappings;
    mappings.insert(QStringLiteral("another recording"), linked);
    h.temp->set(QStringLiteral("spicyTrackMappings"), mappings);
    auto model = h.make();
    h.refresh(*model);
    // value() gives an empty string when the entry is missing, so a load that never asked fails
    // the comparison and does not crash the test.
    EXPECT_EQ(h.calls.filter(QStringLiteral("spicy public")).value(0), QStringLiteral("spicy public ") + automatic)
        << "a link for another song leaves automatic identification alone";

    mappings.insert(SpicyLyricsService::recordingKey(song), linked);
    // Changed after the model was made. The reload below has to notice it, so the links are looked
    // up for each load and not just once at construction.
    h.temp->set(QStringLiteral("spicyTrackMappings"), mappings);
    model->reloadLyrics(false);
    h.settle();
    // The whole entry is compared: the linked identifier is the sole candidate, and the automatic
    // one is not added behind it.
    EXPECT_EQ(h.calls.filter(QStringLiteral("spicy public")).value(1), QStringLiteral("spicy public ") + linked);
}

TEST(PlayerModelTest, OnlyTheNewestLyricsLoadPublishes)
{
    Harness h;
    h.kaset = systemReport(QStringLiteral("com.kaset"), QStringLiteral("Song"));
    h.catalog = {QStringLiteral("4uLU6hMCjMI75M1A2tKUQC")};
    h.spicyPublic[h.catalog[0]] = lines(QStringLiteral("first"), 2);
    // Keeps the first load waiting on the clock after the pass has ended, which is what makes the
    // loading state below visible.
    h.spicyDelay = 1;
    auto model = h.make();
    h.refresh(*model);
    EXPECT_EQ(model->presentation(), PlaybackPresentation::loadingLyrics());
    EXPECT_EQ(model->status(), QStringLiteral("Finding lyrics…"));
    EXPECT_EQ(model->spicyStatus(), QStringLiteral("Connecting to Spicy Lyrics…"));

    h.spicyPublic[h.catalog[0]] = lines(QStringLiteral("second"), 5);
    model->reloadLyrics(false);
    h.clock.advance(1);
    h.settle();
    EXPECT_EQ(model->lyrics().provider, QStringLiteral("second"));
    EXPECT_EQ(model->lyrics().lines.size(), 5);
    // The groups are kept by line identifier, so five entries mean that the five lines have
    // distinct ones and that nothing of an earlier timeline is left in between.
    EXPECT_EQ(model->wordGroupsByLine().size(), 5);
    // Spicy Lyrics had an answer, so the fallback must not have been asked at all.
    EXPECT_EQ(h.calls.filter(QStringLiteral("lrclib")).size(), 0);
}

namespace {

// A service that answers only when `gate` opens, resuming through the event
// loop as a real reply does; it ignores the load's own token.
template <class T>
QCoro::Task<T> stalledAnswer(CancelToken gate, int* waiting)
{
    // Counted before the first wait, so the test can tell that the load has really reached this
    // service.
    ++*waiting;
    // Copies of a token share one state, so cancelling the test's own token wakes this copy.
    // Cancellation serves merely as a signal here, and the answer that follows is an empty value.
    co_await qCoro(gate.state(), &CancelState::cancelled);
    co_return T{};
}

} // namespace

// The model's end cancels its loads, and they end right there, whatever
// they wait for: nothing of theirs is left for an event loop that may never
// turn again (the application's end).
TEST(PlayerModelTest, PendingLoadsEndWithTheModel)
{
    // Each round stalls a different service and leaves the others as they are. The catalog
    // candidate lets the load get as far as Spicy Lyrics, whose missing answer then leads on to
    // LRCLIB; artwork is loaded on its own.
    for (const char* stalled : {"catalog", "spicy", "lrclib", "artwork"}) {
        Harness h;
        h.kaset = systemReport(QStringLiteral("com.kaset"), QStringLiteral("Song"));
        h.catalog = {QStringLiteral("4uLU6hMCjMI75M1A2tKUQC")};
        const CancelToken gate;
        int waiting = 0;
        // One service is exchanged in this set before the model receives it, which is why make()
        // is not used here.
        PlayerServices services = h.services();
        const QByteArray name(stalled);
        if (name == "catalog") {
            services.catalogCandidates = [gate, &waiting](MusicSnapshot) {
                return stalledAnswer<QStringList>(gate, &waiting);
            };
        } else if (name == "spicy") {
            services.spicyBestSync = [gate, &waiting](QStringList, std::optional<QString>, CancelToken) {
                return stalledAnswer<std::optional<SpicyLyricsResult>>(gate, &waiting);
            };
        } else if (name == "lrclib") {
            services.lrclibLoad = [gate, &waiting](MusicSnapshot, CancelToken) {
                return stalledAnswer<LyricsTimeline>(gate, &waiting);
            };
        } else {
            services.resolveArtwork = [gate, &waiting](MusicSnapshot, AppArtworkSource, std::optional<QUrl>,
                                                       CancelToken) {
                return stalledAnswer<std::optional<QImage>>(gate, &waiting);
            };
        }
        // Every copy of the services holds this; a load's frames hold copies.
        auto alive = std::make_shared<int>(0);
        // Wraps the reader so that the marker travels with it. The capture copies the old reader
        // before the assignment replaces it, so the wrapper does not end up calling itself.
        services.readKaset = [alive, read = services.readKaset] { return read(); };
        const std::weak_ptr<int> watch = alive;
        // Gives up the test's own share. From here on the marker lives only as long as some copy
        // of the services does.
        alive.reset();

        auto model = std::make_unique<PlayerModel>(std::move(services), h.temp.defaults(), h.clock);
        h.refresh(*model);
        // Without this check an expired marker would prove little, since a load that never reached
        // the stalled service has nothing to end.
        ASSERT_EQ(waiting, 1) << stalled;
        model.reset();
        // Checked straight after the model is gone, with the gate still closed and no turn of the
        // event loop in between. A load that needed either to finish would still hold its copy.
        EXPECT_TRUE(watch.expired()) << "a load waiting on " << stalled << " outlived its model";

        // The service itself ends once it answers.
        gate.cancel();
        h.settle();
    }
}

// A load tries at once, again after 2 s and a last time 4 s later, and then gives up. All waits
// are on the manual clock, so settling alone never starts a retry.
TEST(PlayerModelTest, ArtworkLoadTriesThreeTimes)
{
    Harness h;
    h.kaset = systemReport(QStringLiteral("com.kaset"), QStringLiteral("Song"));
    auto model = h.make();
    h.refresh(*model);
    EXPECT_EQ(model->artworkStatus(), QStringLiteral("Loading artwork…"));
    EXPECT_EQ(h.calls.filter(QStringLiteral("artwork")).size(), 1);
    // Stops just short of the first retry; the next 0.1 s completes the 2 s and brings the second
    // attempt.
    h.clock.advance(1.9);
    EXPECT_EQ(h.calls.filter(QStringLiteral("artwork")).size(), 1);
    h.clock.advance(0.1);
    EXPECT_EQ(h.calls.filter(QStringLiteral("artwork")).size(), 2);
    h.clock.advance(4);
    EXPECT_EQ(h.calls.filter(QStringLiteral("artwork")).size(), 3);
    // This sentence may appear after the third failure only; until then the status still says that
    // artwork is loading.
    EXPECT_EQ(model->artworkStatus(), QStringLiteral("Artwork unavailable · showing Versetide identity"));

    QImage cover(800, 800, QImage::Format_RGB32);
    cover.fill(Qt::darkGreen);
    // The first attempt fails and the second has a picture, so advancing by one retry interval is
    // enough. It also shows that choosing a source begins a fresh load after the old one has given
    // up.
    h.artworkAnswers = {std::nullopt, cover};
    model->setArtworkSource(AppArtworkSource::appleCatalog);
    h.clock.advance(2);
    ASSERT_TRUE(model->artwork());
    EXPECT_EQ(model->artworkStatus(), QStringLiteral("Artwork loaded · Apple Music"));
}

// Between reports the position runs on with the clock. A report that differs clearly from it
// counts as a jump, and the result stays within the duration.
TEST(PlayerModelTest, ClockFollowsReportsAndCountsJumps)
{
    Harness h;
    MusicSnapshot song = systemReport(QStringLiteral("com.kaset"), QStringLiteral("Song"));
    song.position = 42;
    h.kaset = song;
    auto model = h.make();
    EXPECT_DOUBLE_EQ(model->interpolatedPosition(h.clock.now()), 0);
    h.refresh(*model);
    // The first report moves the position from 0 to 42, but there was no song before it, so this
    // is no jump.
    EXPECT_EQ(model->playbackJumpRevision(), 0);
    h.clock.advance(0.5);
    EXPECT_DOUBLE_EQ(model->interpolatedPosition(h.clock.now()), 42.5);

    // The clock expects 42.5 at this moment, so a reported 80 is a real seek and raises the
    // revision by one.
    song.position = 80;
    h.kaset = song;
    h.refresh(*model);
    EXPECT_EQ(model->playbackJumpRevision(), 1);
    EXPECT_DOUBLE_EQ(model->interpolatedPosition(h.clock.now()), 80);

    // Beyond the 200 s that the report gives as duration, as a player may claim around the end of
    // a song.
    song.position = 250;
    h.kaset = song;
    h.clock.advance(0.5);
    h.refresh(*model);
    EXPECT_DOUBLE_EQ(model->interpolatedPosition(h.clock.now()), 200) << "capped at the duration";
}
