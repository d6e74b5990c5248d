/*
 * Lets a test drive a real PlayerModel by hand. The test sets fields, builds the model with make
 * or from services, and then calls refresh or advance; the model calls back through the lambdas,
 * which look at the fields at that moment and count or log the call. The lambdas hold a plain
 * pointer to the harness, so it must outlive the model and must not move. Both refresh and advance
 * end in settle, so the counters are read after the work they woke has had its turn.
 */
#pragma once

// Fakes for the player model's services, shared by the model's tests. The
// readers answer at once from their fields; direct integration is off, so a
// pass reads Spotifast (counted as the pass), Now Playing and Kaset.

#include "model/PlayerModel.h"

#include "core/UserError.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/TempDefaults.h"

#include <QCoroTimer>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <chrono>
#include <functional>
#include <memory>

namespace vt::test {

// The title is part of the track ID, so another title means another track and the same title the
// same one. The duration of 200 is what seek fractions are multiplied by in the tests: 0.5 becomes
// 100.
inline MusicSnapshot systemReport(const QString& title, bool playing = true, double position = 10)
{
    MusicSnapshot r;
    r.source = PlaybackSource::system;
    r.sourceBundleIdentifier = QStringLiteral("org.example.Player");
    r.trackID = QStringLiteral("org.example.Player:") + title;
    r.title = title;
    r.artist = QStringLiteral("Artist");
    r.album = QStringLiteral("Album");
    r.duration = 200;
    r.position = position;
    r.isPlaying = playing;
    return r;
}

// Lines follow each other without a gap, line i running from 3i to 3i + 3 seconds, so 30 lines end
// at 90. They have no words, so none is word-timed.
inline LyricsTimeline lineTimeline(const QString& provider, int count)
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

struct ModelHarness {
    ManualClock clock;
    TempDefaults temp;

    int passes = 0;
    std::optional<MusicSnapshot> nowPlaying;

    QStringList commands;
    // While set, each command is logged and then fails with this sentence.
    std::optional<QString> commandFailure;
    int accountStarts = 0;

    LyricsTimeline lrclib = LyricsTimeline::empty();
    int lyricsLoads = 0;
    std::optional<QImage> artworkAnswer;
    int artworkLoads = 0;

    QHash<QString, QUrl> installed;
    QStringList applicationLookups;
    std::optional<MediaRemoteArtworkAdapter::MatchedApplication> matched;

    // The key store; its calls come from the model's executor thread.
    mutable QMutex keyMutex;
    std::optional<QString> storedKey;
    QStringList keyCalls;
    std::optional<QString> keyFailure;

    // A coroutine keeps copies of its parameters in its frame, so the pointer stays usable after
    // the calling lambda has returned. Were the lambda itself the coroutine, its captures would
    // stay in the closure and not in the frame. The other fakes follow the same pattern.
    static QCoro::Task<std::optional<MusicSnapshot>> spotifast(ModelHarness* h)
    {
        ++h->passes;
        co_return std::nullopt;
    }

    static QCoro::Task<std::optional<MusicSnapshot>> answer(std::optional<MusicSnapshot> value) { co_return value; }

    static QCoro::Task<void> send(ModelHarness* h, PlayerServices::Command command, std::optional<double> position)
    {
        QString entry = rawCommand(command);
        if (position) {
            entry += QStringLiteral(" ") + QString::number(*position);
        }
        // Logged before the failure is raised, so a test also sees the commands that were refused.
        // A seek carries its position, as in "seek 100".
        h->commands.append(entry);
        if (h->commandFailure) {
            throw UserError(*h->commandFailure);
        }
        co_return;
    }

    static QString rawCommand(PlayerServices::Command command)
    {
        switch (command) {
        case PlayerServices::Command::togglePlayback:
            return QStringLiteral("togglePlayback");
        case PlayerServices::Command::next:
            return QStringLiteral("next");
        case PlayerServices::Command::previous:
            return QStringLiteral("previous");
        case PlayerServices::Command::advanceShuffle:
            return QStringLiteral("advanceShuffle");
        case PlayerServices::Command::advanceRepeat:
            return QStringLiteral("advanceRepeat");
        case PlayerServices::Command::seek:
            return QStringLiteral("seek");
        }
        return {};
    }

    static QCoro::Task<LyricsTimeline> lyrics(ModelHarness* h)
    {
        ++h->lyricsLoads;
        // A real lookup never answers before the event loop turns; without
        // this the load could finish inside the call that started it.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        // The field is read after the wait, so a timeline set in the meantime is the one
        // delivered, and the harness must still exist by then.
        co_return LyricsTimeline(h->lrclib);
    }

    static QCoro::Task<std::optional<QImage>> artwork(ModelHarness* h)
    {
        ++h->artworkLoads;
        co_return std::optional<QImage>(h->artworkAnswer);
    }

    PlayerServices services()
    {
        PlayerServices s;
        s.readSpotifast = [this] { return spotifast(this); };
        // The report is copied at the call: a change to nowPlaying shows from the next pass on.
        // The other two readers report nothing, so this field alone decides what plays.
        s.readNowPlaying = [this] { return answer(nowPlaying); };
        s.readKaset = [] { return answer(std::nullopt); };
        s.sendCommand = [this](PlayerServices::Command c, MusicSnapshot, std::optional<double> p) {
            return send(this, c, p);
        };
        s.lrclibLoad = [this](MusicSnapshot, CancelToken) { return lyrics(this); };
        s.resolveArtwork = [this](MusicSnapshot, AppArtworkSource, std::optional<QUrl>, CancelToken) {
            return artwork(this);
        };
        s.startAccount = [this] { ++accountStarts; };
        s.applicationURL = [this](const QString& bundle) -> std::optional<QUrl> {
            // Lookups are logged before the answer, including those for applications that are not
            // installed.
            applicationLookups.append(bundle);
            if (installed.contains(bundle)) {
                return installed.value(bundle);
            }
            return std::nullopt;
        };
        s.matchedApplication = [this] { return matched; };
        s.readSpicyKey = [this] {
            QMutexLocker lock(&keyMutex);
            return storedKey;
        };
        s.saveSpicyKey = [this](const QString& key) {
            QMutexLocker lock(&keyMutex);
            // The attempt is logged even if it then fails. The throw comes before the assignment,
            // so a failed save leaves the stored key as it was, and the locker frees the mutex on
            // the way out.
            keyCalls.append(QStringLiteral("save ") + key);
            if (keyFailure) {
                throw UserError(*keyFailure);
            }
            storedKey = key;
        };
        s.removeSpicyKey = [this] {
            QMutexLocker lock(&keyMutex);
            keyCalls.append(QStringLiteral("remove"));
            if (keyFailure) {
                throw UserError(*keyFailure);
            }
            storedKey.reset();
        };
        return s;
    }

    std::unique_ptr<PlayerModel> make() { return std::make_unique<PlayerModel>(services(), temp.defaults(), clock); }

    // Lets queued resumptions and executor jobs finish.
    static void settle()
    {
        // The condition stays false, so the event loop is pumped for the whole limit and does not
        // stop at the first event.
        pumpUntil([] { return false; }, 50);
    }

    void refresh(PlayerModel& model)
    {
        // Waiting for the pass is not enough: lyrics and artwork loads it started may still be
        // under way when it returns.
        await(model.refresh());
        settle();
    }

    // Moves the clock and lets what woke up run.
    void advance(double seconds)
    {
        clock.advance(seconds);
        settle();
    }
};

} // namespace vt::test
