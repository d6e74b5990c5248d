/*
 * Runs a PlayerModel built by ModelHarness against a RecordingPlayerWindow and checks what reaches
 * the window: its level and behaviour, the order calls, and visibility reports coming back. A test
 * usually sets the harness inputs (nowPlaying, lrclib, matched, installed), calls refresh so that
 * the model takes them in, then reads the model or the recorder. Time moves through the harness
 * clock, so holds of several seconds need no waiting. Other tests cover the choice of full
 * artwork, the lookup of the playing application, and LinuxWorkspace searching desktop entries in
 * temporary directories.
 */
#include "ModelHarness.h"

#include "platform/Workspace.h"
#include "support/RecordingPlayerWindow.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::ModelHarness;
using vt::test::RecordingPlayerWindow;
using vt::test::systemReport;

TEST(PlayerModelWindowTest, PinStatesGiveLevelsAndBehaviours)
{
    struct Case {
        bool pinned;
        bool fullScreenSpaces;
        int level;
        quint64 behavior;
    };
    // The full-screen choice matters only while pinned: it moves the behaviour from 129 to 262401
    // at the same level 3. Both unpinned rows expect level 0 and 132.
    const Case cases[] = {
        {true, true, 3, 262401}, {true, false, 3, 129}, {false, true, 0, 132}, {false, false, 0, 132}};
    for (const Case& c : cases) {
        ModelHarness h;
        auto model = h.make();
        RecordingPlayerWindow panel(true);
        RecordingPlayerWindow plain(false);
        for (RecordingPlayerWindow* window : {&panel, &plain}) {
            model->setWindow(window);
            model->setPinned(c.pinned);
            model->setShowInFullScreenSpaces(c.fullScreenSpaces);
            EXPECT_EQ(window->level, c.level) << c.pinned << c.fullScreenSpaces;
            EXPECT_EQ(window->behavior, c.behavior) << c.pinned << c.fullScreenSpaces;
        }
        // By now the model has moved on to plain, so this also shows that replacing a window
        // leaves the old one's floating flag as it was.
        EXPECT_EQ(panel.floatingPanel, c.pinned);
        EXPECT_FALSE(plain.floatingPanel) << "the floating flag is only touched on a panel";
    }
}

// While the window is in full screen, neither pinning nor auto-hide may touch it. Nothing plays
// here, so the refresh would order an ordinary window out.
TEST(PlayerModelWindowTest, FullScreenSuspendsPinAndAutoHide)
{
    ModelHarness h;
    auto model = h.make();
    model->applyPin(); // without a window: nothing
    RecordingPlayerWindow window;
    // Set before setWindow, so that attaching the window is covered by the rule as well as the
    // later calls.
    window.fullScreen = true;
    model->setWindow(&window);
    model->applyPin();
    model->setHideWhenInactive(true);
    h.refresh(*model);
    EXPECT_TRUE(window.orders.isEmpty()) << window.orders.join(QLatin1Char(',')).toStdString();
    // Pinning gives level 0 or 3, so -1 means that no level was ever applied.
    EXPECT_EQ(window.level, -1);
}

// The zoomed flag has no value of its own apart from windowState(): writing through the model
// shows in the state, and writing the state shows in the model. Each of the two changes must raise
// the model's signal once, whichever side made it.
TEST(PlayerModelWindowTest, FullScreenIsTheWindowStates)
{
    ModelHarness h;
    auto model = h.make();
    QSignalSpy zoomed(model.get(), &PlayerModel::cinemaWindowZoomedChanged);
    EXPECT_FALSE(model->cinemaWindowZoomed());
    model->setCinemaWindowZoomed(true);
    EXPECT_TRUE(model->windowState().fullScreen());
    EXPECT_EQ(zoomed.count(), 1);
    model->windowState().setFullScreen(false);
    EXPECT_FALSE(model->cinemaWindowZoomed());
    EXPECT_EQ(zoomed.count(), 2) << "the model tells its own watchers";
}

TEST(PlayerModelWindowTest, RenderVisibilityFollowsTheWindow)
{
    ModelHarness h;
    auto model = h.make();
    RecordingPlayerWindow window;
    window.exposed = false;
    model->setWindow(&window);
    EXPECT_FALSE(model->widgetVisible()) << "a covered window is not seen";
    window.exposed = true;
    // The recorder's fields are plain data, so the test itself sends the signal that goes with
    // each change.
    emit window.exposureChanged();
    EXPECT_TRUE(model->widgetVisible());

    window.miniaturizedState = true;
    emit window.miniaturized();
    EXPECT_FALSE(model->widgetVisible());
    window.miniaturizedState = false;
    emit window.deminiaturized();
    EXPECT_TRUE(model->widgetVisible());

    // The same window again keeps its observers; none removes them and
    // leaves the flag alone.
    model->setWindow(&window);
    // The window is still exposed and not miniaturized, so visible alone must be enough to turn
    // the flag off.
    window.visible = false;
    emit window.exposureChanged();
    EXPECT_FALSE(model->widgetVisible());
    model->setWindow(nullptr);
    // All three conditions now hold again, which would make the flag true if the old observers
    // were still connected.
    window.visible = true;
    emit window.exposureChanged();
    EXPECT_FALSE(model->widgetVisible());
}

// Follows one window through the whole auto-hide cycle. The steps build on each other: each
// expects the visibility and the order list left by the one before.
TEST(PlayerModelWindowTest, HidesWhileNothingPlaysAndShowsForTheNextSong)
{
    ModelHarness h;
    // Stored before make(), so the model starts with the setting on and no setter has to run.
    h.temp->set(QStringLiteral("hideWhenInactive"), true);
    auto model = h.make();
    RecordingPlayerWindow window;
    model->setWindow(&window);

    h.refresh(*model);
    EXPECT_FALSE(window.visible);
    EXPECT_TRUE(model->automaticallyHidden());
    // The whole list is compared, so attaching the window must not have ordered it in any way
    // before the refresh hid it.
    EXPECT_EQ(window.orders, QStringList{QStringLiteral("orderOut")});

    h.nowPlaying = systemReport(QStringLiteral("Song"));
    h.refresh(*model);
    EXPECT_TRUE(window.visible);
    EXPECT_FALSE(model->automaticallyHidden());
    EXPECT_EQ(window.orders.last(), QStringLiteral("orderFront"));

    // The vanished song is kept for 3 s before the window goes.
    h.nowPlaying.reset();
    h.refresh(*model);
    EXPECT_TRUE(window.visible);
    // Just past the 3 s hold. The previous refresh fell inside it and left the window up; the next
    // one finds it expired.
    h.clock.advance(3.1);
    h.refresh(*model);
    EXPECT_FALSE(window.visible);

    // Asked for while nothing plays, it stays through later empty passes.
    model->showPlayer();
    // Only the last two entries count, as the list still holds the earlier hides and shows.
    // Deminiaturizing has to come before the window is made key and brought to the front.
    EXPECT_EQ(window.orders.mid(window.orders.size() - 2),
              (QStringList{QStringLiteral("deminiaturize"), QStringLiteral("makeKeyAndOrderFront")}));
    EXPECT_TRUE(model->manuallyShowingInactive());
    // Two passes, so that the request is not merely used up by the first one.
    h.refresh(*model);
    h.refresh(*model);
    EXPECT_TRUE(window.visible);

    // Assigning the setting ends that request and applies the rule at once.
    model->setHideWhenInactive(true);
    // The setting was true already, so assigning an equal value must still take effect and cannot
    // be skipped as no change.
    EXPECT_FALSE(model->manuallyShowingInactive());
    EXPECT_FALSE(window.visible);
    EXPECT_TRUE(h.temp->boolean(QStringLiteral("hideWhenInactive")));
}

TEST(PlayerModelWindowTest, AutoHideOffShowsAnAutomaticallyHiddenWindow)
{
    ModelHarness h;
    h.temp->set(QStringLiteral("hideWhenInactive"), true);
    auto model = h.make();
    RecordingPlayerWindow window;
    model->setWindow(&window);
    h.refresh(*model);
    // Without a window that is really hidden, the visibility check below would prove nothing.
    ASSERT_FALSE(window.visible);
    model->setHideWhenInactive(false);
    EXPECT_TRUE(window.visible);
    // An automatic return uses orderFront, while showPlayer, the user's own request, makes the
    // window key.
    EXPECT_EQ(window.orders.last(), QStringLiteral("orderFront"));
}

// A preference set on the model's preferences, as the settings window does,
// is followed up as the model's own setter would: announced under the
// model's signal and applied to the window.
TEST(PlayerModelWindowTest, PreferencesSetDirectlyAreFollowedUp)
{
    ModelHarness h;
    auto model = h.make();
    RecordingPlayerWindow window;
    model->setWindow(&window);
    int announced = 0;
    QObject::connect(model.get(), &PlayerModel::hideWhenInactiveChanged, [&announced] { ++announced; });

    model->preferences().set<PlayerPreferences::Setting::hideWhenInactive>(true);
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(model->hideWhenInactive());
    h.refresh(*model);
    EXPECT_FALSE(window.visible) << "hidden with nothing playing";

    // No refresh follows: turning the setting off must bring the window back by itself.
    model->preferences().set<PlayerPreferences::Setting::hideWhenInactive>(false);
    EXPECT_TRUE(window.visible);
    // Checked together with the value, so that the false below is known to be a stored one.
    EXPECT_TRUE(h.temp->contains(QStringLiteral("hideWhenInactive")));
    EXPECT_FALSE(h.temp->boolean(QStringLiteral("hideWhenInactive")));
}

// The answer depends on both the size and the model's state. 420 by 420 is accepted only with no
// lines and no loading, 280 by 400 even while loading, and 400 by 250 even with lines to show.
TEST(PlayerModelWindowTest, UsesFullArtwork)
{
    ModelHarness h;
    h.nowPlaying = systemReport(QStringLiteral("Song"));
    auto model = h.make();
    EXPECT_TRUE(CinemaWindowSizing::usesFullArtwork({420, 420}, *model)) << "no lines, not loading";
    EXPECT_FALSE(CinemaWindowSizing::usesFullArtwork({460, 300}, *model));
    h.refresh(*model);
    ASSERT_EQ(model->presentation(), PlaybackPresentation::ready()) << "LRCLIB found nothing";

    h.lrclib = vt::test::lineTimeline(QStringLiteral("LRCLIB"), 3);
    // The lookup stays open until settle(), which gives the test a loading state to look at in
    // between.
    model->reloadLyrics(false);
    ASSERT_EQ(model->presentation(), PlaybackPresentation::loadingLyrics());
    EXPECT_TRUE(CinemaWindowSizing::usesFullArtwork({280, 400}, *model)) << "a narrow window, even while loading";
    EXPECT_FALSE(CinemaWindowSizing::usesFullArtwork({420, 420}, *model)) << "loading";
    h.settle();
    ASSERT_EQ(model->lyrics().lines.size(), 3);
    EXPECT_FALSE(CinemaWindowSizing::usesFullArtwork({420, 420}, *model)) << "lines to show";
    EXPECT_TRUE(CinemaWindowSizing::usesFullArtwork({400, 250}, *model));
    // 200 by 200 is smaller both ways than the 400 by 250 just accepted, so only the zoom can
    // refuse it.
    model->setCinemaWindowZoomed(true);
    EXPECT_FALSE(CinemaWindowSizing::usesFullArtwork({200, 200}, *model)) << "zoomed";
}

TEST(PlayerModelWindowTest, PlayingApplication)
{
    ModelHarness h;
    h.installed = {
        {QStringLiteral("rocks.spotifast.Spotifast"), QUrl(QStringLiteral("file:///apps/spotifast.desktop"))},
        {QStringLiteral("org.example.Owner"), QUrl(QStringLiteral("file:///apps/owner.desktop"))},
        {QStringLiteral("com.apple.Music"), QUrl(QStringLiteral("file:///apps/music.desktop"))}};
    auto model = h.make();
    EXPECT_FALSE(model->playingApplicationURL()) << "no report";

    MusicSnapshot spotifast = systemReport(QStringLiteral("Song"));
    // This identifier is not among the installed ones; the model has to translate it to
    // rocks.spotifast.Spotifast to find the URL.
    spotifast.sourceBundleIdentifier = QStringLiteral("spotifast.local-ipc");
    h.nowPlaying = spotifast;
    h.refresh(*model);
    EXPECT_EQ(model->playingApplicationURL(), QUrl(QStringLiteral("file:///apps/spotifast.desktop")));

    MusicSnapshot system = systemReport(QStringLiteral("Other"));
    h.nowPlaying = system;
    h.refresh(*model);
    // Set after the refresh, so the match is consulted when the URL is asked for. Its title and
    // artist agree with the report, and its owner then wins over the report's own identifier.
    h.matched = MediaRemoteArtworkAdapter::MatchedApplication{QStringLiteral("Other"), QStringLiteral("Artist"),
                                                              QStringLiteral("org.example.Owner")};
    EXPECT_EQ(model->playingApplicationURL(), QUrl(QStringLiteral("file:///apps/owner.desktop")));
    h.matched->artist = QStringLiteral("Someone else");
    // Cleared so that the list below holds only the last question. With another artist the match
    // no longer counts, and the owner is not even looked up.
    h.applicationLookups.clear();
    EXPECT_FALSE(model->playingApplicationURL()) << "the report's own player is not installed";
    EXPECT_EQ(h.applicationLookups, QStringList{QStringLiteral("org.example.Player")});
}

// Without a bundle identifier the source decides which application to look up. The system source
// names no player, so nothing is asked.
TEST(PlayerModelWindowTest, PlayingApplicationBySource)
{
    struct Case {
        PlaybackSource source;
        std::optional<QString> expectedLookup;
    };
    for (const Case& c : {Case{PlaybackSource::appleMusic, QStringLiteral("com.apple.Music")},
                          Case{PlaybackSource::spotify, QStringLiteral("com.spotify.client")},
                          Case{PlaybackSource::system, std::nullopt}}) {
        ModelHarness h;
        MusicSnapshot song = systemReport(QStringLiteral("Song"));
        song.source = c.source;
        // A report's own identifier would be looked up instead, as the system report in the test
        // above shows.
        song.sourceBundleIdentifier.reset();
        h.nowPlaying = song;
        auto model = h.make();
        h.refresh(*model);
        ASSERT_TRUE(model->snapshot());
        // The result is ignored because nothing is installed here; only the recorded lookups
        // matter.
        model->playingApplicationURL();
        EXPECT_EQ(h.applicationLookups, c.expectedLookup ? QStringList{*c.expectedLookup} : QStringList{})
            << rawValue(c.source).toStdString();
    }
}

TEST(PlayerModelWindowTest, WorkspaceFindsDesktopEntriesInTheDataDirectories)
{
    QTemporaryDir home;
    QTemporaryDir shared;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("applications")));
    ASSERT_TRUE(QDir(shared.path()).mkpath(QStringLiteral("applications")));
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this lambda, not
    // the test.
    auto touch = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\n");
    };
    touch(home.filePath(QStringLiteral("applications/org.example.Player.desktop")));
    touch(shared.filePath(QStringLiteral("applications/spotify.desktop")));
    // Placed beside the applications directory, not in it, so an identifier that climbs out would
    // find a real file.
    touch(shared.filePath(QStringLiteral("evil.desktop")));
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_DIRS", shared.path().toUtf8());

    LinuxWorkspace workspace;
    EXPECT_EQ(workspace.applicationURL(QStringLiteral("org.example.Player")),
              QUrl::fromLocalFile(home.filePath(QStringLiteral("applications/org.example.Player.desktop"))));
    EXPECT_EQ(workspace.applicationURL(QStringLiteral("com.spotify.client")),
              QUrl::fromLocalFile(shared.filePath(QStringLiteral("applications/spotify.desktop"))))
        << "a known player by its Linux name";
    EXPECT_FALSE(workspace.applicationURL(QStringLiteral("org.example.Missing")));
    // Joined to shared/applications, this would name shared/evil.desktop, which exists. The last
    // identifier reduces to the same path once "a/.." cancels out.
    EXPECT_FALSE(workspace.applicationURL(QStringLiteral("../evil")));
    EXPECT_FALSE(workspace.applicationURL(QStringLiteral("")));
    EXPECT_FALSE(workspace.applicationURL(QStringLiteral("a/../../evil")));
}

// The first step must give compact and the second full, with no further mode between them.
TEST(PlayerModelWindowTest, CycleWidgetModeSwitchesLayouts)
{
    ModelHarness h;
    auto model = h.make();
    model->cycleWidgetMode();
    EXPECT_EQ(model->effectiveLayoutMode(), PlayerLayoutMode::compact);
    model->cycleWidgetMode();
    EXPECT_EQ(model->effectiveLayoutMode(), PlayerLayoutMode::full);
}
