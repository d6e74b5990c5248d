/*
 * Covers the model's dealings with the lyrics key, the links from a recording to a track, and the
 * diagnostic text. Key calls run on the model's executor thread and their results come back
 * through the event loop, so the tests pump until a published value changes and only then compare.
 * A successful change of key or link also reloads the lyrics, which the load counter shows; the
 * tests therefore let earlier loads finish before they take its starting value.
 */
#include "ModelHarness.h"

#include "lyrics/SpicyLyricsService.h"

#include <QSemaphore>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::ModelHarness;
using vt::test::pumpUntil;
using vt::test::systemReport;

namespace {

// Two different ids, so that a test can tell which of two links was kept.
const QString firstID = QStringLiteral("4uLU6hMCjMI75M1A2tKUQC");
const QString secondID = QStringLiteral("7GhIk7Il098yCjg4BQjzvb");
const QString instruction = QStringLiteral("Play a song, then paste its exact Spotify track link.");

} // namespace

TEST(PlayerModelKeysTest, SavingTrimsTheKeyAndReloadsTheLyrics)
{
    ModelHarness h;
    h.nowPlaying = systemReport(QStringLiteral("Song"));
    auto model = h.make();
    h.refresh(*model);
    const int loads = h.lyricsLoads;
    QStringList statuses;
    // Statuses replace each other quickly, so each one is collected as it is published. Reading
    // the property after the wait could miss the first.
    QObject::connect(model.get(), &PlayerModel::spicyStatusChanged, [&] { statuses.append(model->spicyStatus()); });

    model->saveSpicyKey(QStringLiteral("  pk_live_abc \n"));
    // The revision rises within the call, before the event loop has turned and the store's answer
    // can have arrived.
    EXPECT_EQ(model->credentialStatusRevision(), 1);
    ASSERT_TRUE(pumpUntil([&] { return model->spicyKeySaved(); }));
    EXPECT_EQ(h.keyCalls, QStringList{QStringLiteral("save pk_live_abc")});
    // The reload that follows says at once that it connects.
    EXPECT_EQ(statuses.mid(0, 2),
              (QStringList{QStringLiteral("Key saved securely. Testing on the current track…"),
                           QStringLiteral("Connecting to Spicy Lyrics…")}));
    // The reload publishes its own status; wait for it before the removal.
    ASSERT_TRUE(pumpUntil([&] { return model->presentation() == PlaybackPresentation::ready(); }));
    EXPECT_EQ(h.lyricsLoads, loads + 1);

    statuses.clear();
    model->removeSpicyKey();
    // Looked up in the collected list, because the reload that follows a removal may already have
    // replaced this status.
    ASSERT_TRUE(pumpUntil([&] { return statuses.contains(QStringLiteral("Key removed.")); }));
    EXPECT_FALSE(model->spicyKeySaved());
    // Saving and removing each add one.
    EXPECT_EQ(model->credentialStatusRevision(), 2);
    EXPECT_FALSE(h.storedKey);
    h.settle();
    EXPECT_EQ(h.lyricsLoads, loads + 2);
}

TEST(PlayerModelKeysTest, StoreFailuresShowTheirSentenceAndChangeNothingElse)
{
    ModelHarness h;
    h.nowPlaying = systemReport(QStringLiteral("Song"));
    auto model = h.make();
    h.refresh(*model);
    const int loads = h.lyricsLoads;
    h.keyFailure = QStringLiteral("That is not a publishable key.");

    model->saveSpicyKey(QStringLiteral("nonsense"));
    ASSERT_TRUE(pumpUntil([&] { return model->spicyStatus() == *h.keyFailure; }));
    EXPECT_FALSE(model->spicyKeySaved());

    // A sentence different from the first, so the wait below cannot be met by the status the
    // failed save left behind.
    h.keyFailure = QStringLiteral("The keyring is locked.");
    model->removeSpicyKey();
    ASSERT_TRUE(pumpUntil([&] { return model->spicyStatus() == *h.keyFailure; }));
    // Gives a reload started by mistake the time to show in the counter.
    h.settle();
    EXPECT_EQ(h.lyricsLoads, loads) << "a failed change starts no load";
}

TEST(PlayerModelKeysTest, StatusReadsApplyUnlessAKeyChangeCameLater)
{
    ModelHarness h;
    auto model = h.make();
    h.storedKey = QStringLiteral("pk_live_stored");
    model->refreshSpicyKeyStatus();
    ASSERT_TRUE(pumpUntil([&] { return model->spicyKeySaved(); })) << "the default reader asks the key store";
    EXPECT_FALSE(model->backendTokenSaved());
    EXPECT_FALSE(model->usesLyricsBackend());

    // The pair holds the key flag first and the backend flag second. This read takes the place of
    // the default one and applies both, so the flag for the key saved earlier goes back to false.
    model->refreshSpicyKeyStatus([] { return std::pair<bool, bool>(false, true); });
    ASSERT_TRUE(pumpUntil([&] { return model->backendTokenSaved(); }));
    EXPECT_TRUE(model->usesLyricsBackend());
    EXPECT_FALSE(model->spicyKeySaved());

    // A read still running when the key changes is dropped.
    QSemaphore gate;
    model->refreshSpicyKeyStatus([&] {
        // The semaphore starts at zero, so the read stays here until the test releases it.
        gate.acquire();
        return std::pair<bool, bool>(false, false);
    });
    // The key changes while the read is held, so the read is the older of the two whenever it
    // finishes. Releasing the gate first could let it finish before the change, and nothing would
    // be tested. If its result were applied, both flags would become false.
    model->saveSpicyKey(QStringLiteral("pk_live_new"));
    gate.release();
    ASSERT_TRUE(pumpUntil([&] { return model->spicyKeySaved(); }));
    h.settle();
    EXPECT_TRUE(model->spicyKeySaved()) << "the save's own flag stands";
    EXPECT_TRUE(model->backendTokenSaved()) << "the stale read changed nothing";
}

TEST(PlayerModelKeysTest, TrackLinks)
{
    ModelHarness h;
    auto model = h.make();
    model->setSpicyTrackLink(QStringLiteral("https://open.spotify.com/track/") + firstID);
    EXPECT_EQ(model->spicyStatus(), instruction) << "nothing plays";
    EXPECT_FALSE(h.temp->contains(QStringLiteral("spicyTrackMappings")));

    h.nowPlaying = systemReport(QStringLiteral("Song"));
    h.refresh(*model);
    // The new song's own load counts too: let it finish first.
    ASSERT_TRUE(pumpUntil([&] { return model->presentation() == PlaybackPresentation::ready(); }));
    model->setSpicyTrackLink(QStringLiteral("not a link"));
    EXPECT_EQ(model->spicyStatus(), instruction);
    EXPECT_FALSE(h.temp->contains(QStringLiteral("spicyTrackMappings")));

    // Two entries are there beforehand: one with text, which must survive, and one with a number,
    // which the next write drops.
    h.temp->set(QStringLiteral("spicyTrackMappings"),
                QVariantMap{{QStringLiteral("other"), secondID}, {QStringLiteral("odd"), 7}});
    const int loads = h.lyricsLoads;
    // Accepted with surrounding blanks and a query after the id. The next line uses the URI form
    // for the same recording, so its id replaces this one.
    model->setSpicyTrackLink(QStringLiteral("  https://open.spotify.com/track/%1?si=x\n").arg(firstID));
    model->setSpicyTrackLink(QStringLiteral("spotify:track:") + secondID);
    h.settle();
    const QString key = SpicyLyricsService::recordingKey(*model->snapshot());
    // Read through a reopened store, so the mappings must have been written and not merely held by
    // the model.
    const QVariantMap stored = h.temp.reopen()->map(QStringLiteral("spicyTrackMappings"));
    EXPECT_EQ(stored, (QVariantMap{{QStringLiteral("other"), secondID}, {key, secondID}}))
        << "one entry per recording, the later link; entries that are no text are dropped";
    // Both links reload; whether the first load got as far as LRCLIB before
    // the second replaced it depends only on timing.
    EXPECT_GE(h.lyricsLoads, loads + 1) << "a link reloads the lyrics";
    EXPECT_EQ(model->presentation(), PlaybackPresentation::ready());
}

TEST(PlayerModelKeysTest, DiagnosticStatusCountsWordTimedLines)
{
    ModelHarness h;
    auto model = h.make();
    EXPECT_EQ(model->lyricsDiagnosticStatus(),
              QStringLiteral("Add a publishable key to connect Spicy Lyrics.\nTiming: staticText · 0 timed lines"));

    h.nowPlaying = systemReport(QStringLiteral("Song"));
    h.lrclib = vt::test::lineTimeline(QStringLiteral("LRCLIB"), 30);
    h.refresh(*model);
    ASSERT_EQ(model->lyrics().lines.size(), 30);
    // The count is of lines with word timing, so 30 lines with only a start and an end still give
    // 0.
    EXPECT_TRUE(model->lyricsDiagnosticStatus().endsWith(QStringLiteral("\nTiming: line · 0 timed lines")))
        << model->lyricsDiagnosticStatus().toStdString();

    ModelHarness preview;
    auto demo = preview.make();
    // The preview brings its own lyrics without a refresh, and one of its lines is timed by word.
    demo->installPreview();
    EXPECT_TRUE(demo->lyricsDiagnosticStatus().endsWith(QStringLiteral("\nTiming: word · 1 timed lines")));
}
