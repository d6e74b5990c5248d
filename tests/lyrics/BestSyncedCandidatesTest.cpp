/*
 * Runs SpicyLyricsService::bestSync over scripted candidates and checks which result it keeps, how
 * far it loads and how it fails. Each test maps track identifiers to outcomes. select() turns the
 * map into a loader that notes each identifier and hands back a coroutine from produce(), then
 * waits for the search and sorts its end into a value, an error or a cancellation. Results carry
 * their identifier as the provider, which is how the tests tell the winner.
 */
#include "lyrics/BestSyncedCandidates.h"
#include "lyrics/SpicyLyricsError.h"

#include "core/UserError.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <map>

using namespace vt;

namespace {

// What loading one candidate can lead to: a result of one of three sync kinds, no result, a result
// with an empty timeline, one of three exceptions, or a cancellation during the load.
enum class Outcome { word, line, untimed, nothing, noLines, mismatch, message, transport, cancelWhileLoading };

// All five have 22 characters and differ only in the last, so the tests can tell them apart while
// each has an acceptable form.
const QString A = QStringLiteral("4uLU6hMCjMI75M1A2tKUQA");
const QString B = QStringLiteral("4uLU6hMCjMI75M1A2tKUQB");
const QString C = QStringLiteral("4uLU6hMCjMI75M1A2tKUQC");
const QString D = QStringLiteral("4uLU6hMCjMI75M1A2tKUQD");
const QString E = QStringLiteral("4uLU6hMCjMI75M1A2tKUQE");

// With lines at 0 the sync kind is still set, which lets a result claim word sync and yet hold
// nothing.
SpicyLyricsResult result(LyricSyncKind kind, const QString& label, int lines = 1)
{
    SpicyLyricsResult r;
    r.timeline.kind = kind;
    r.timeline.provider = label;
    for (int i = 0; i < lines; ++i) {
        r.timeline.lines.append(LyricLine{QUuid::createUuid(), QStringLiteral("line"), 1.0, 2.0, {}});
    }
    return r;
}

// The parameters are taken by value because the coroutine may outlive the loader call that made
// it; a reference to the loader's own id would dangle. An exception thrown here reaches whoever
// awaits the task, not the caller that creates it.
QCoro::Task<std::optional<SpicyLyricsResult>> produce(Outcome outcome, QString id, CancelToken token)
{
    switch (outcome) {
    case Outcome::word:
        co_return result(LyricSyncKind::word, id);
    case Outcome::line:
        co_return result(LyricSyncKind::line, id);
    case Outcome::untimed:
        co_return result(LyricSyncKind::staticText, id);
    case Outcome::nothing:
        co_return std::nullopt;
    case Outcome::noLines:
        co_return result(LyricSyncKind::word, id, 0);
    case Outcome::mismatch:
        throw SpicyLyricsError::mismatchedRecording();
    case Outcome::message:
        throw SpicyLyricsError::message(QStringLiteral("Failed for ") + id);
    case Outcome::transport:
        throw NetworkError(NetworkError::Kind::timedOut);
    case Outcome::cancelWhileLoading:
        // Cancels through a copy of the token the search holds, then still returns a word result,
        // so the test shows that cancellation beats even the best sync kind.
        token.cancel();
        co_return result(LyricSyncKind::word, id);
    }
    co_return std::nullopt;
}

// Runs one selection and records which identifiers were loaded.
struct Selection {
    // In the order of the calls; an identifier that is absent shows that the search stopped before
    // it.
    QStringList loaded;
    std::optional<SpicyLyricsResult> value;
    std::optional<QString> error;
    bool mismatch = false;
    bool cancelled = false;
};

Selection select(const QStringList& ids, const std::map<QString, Outcome>& outcomes, CancelToken token = {})
{
    Selection run;
    // run is captured by reference, which holds because the search is awaited before select()
    // returns. at() throws for an identifier the map lacks, so no outcome is made up.
    const SpicyLyricsService::CandidateLoader loader = [&run, outcomes, token](QString id) {
        // Noted before the outcome is produced, so loads that fail or cancel are counted too.
        run.loaded.append(id);
        return produce(outcomes.at(id), id, token);
    };
    try {
        run.value = test::await(SpicyLyricsService::bestSync(ids, loader, token));
    } catch (const SpicyLyricsError& e) {
        run.mismatch = e.isMismatchedRecording();
        run.error = e.message();
    } catch (const UserError& e) {
        // mismatch stays false here, which sets other failures apart from a mismatched recording.
        run.error = e.message();
    } catch (const Cancelled&) {
        // Value and error both stay empty, so a cancellation cannot pass for a search that found
        // nothing: that one leaves this flag false.
        run.cancelled = true;
    }
    return run;
}

} // namespace

TEST(BestSyncedCandidatesTest, RefusesUnusableListsBeforeAnyLoad)
{
    // All five have an outcome, so a refusal can only come from the list itself.
    const std::map<QString, Outcome> lines{
        {A, Outcome::line}, {B, Outcome::line}, {C, Outcome::line}, {D, Outcome::line}, {E, Outcome::line}};
    // One list is too long at five, two hold a badly formed second identifier, and one is too
    // short. A good first identifier must not be loaded when a later one is bad.
    for (const QStringList& ids : {QStringList{A, B, C, D, E}, QStringList{A, QStringLiteral("spotify:track:") + B},
                                   QStringList{A, QStringLiteral(" ") + B}, QStringList{QStringLiteral("short")}}) {
        const Selection run = select(ids, lines);
        EXPECT_EQ(run.error, QStringLiteral("Invalid catalog candidates.")) << ids.join(u',').toStdString();
        EXPECT_FALSE(run.mismatch);
        EXPECT_TRUE(run.loaded.isEmpty());
    }
    const Selection four = select({A, B, C, D}, lines);
    EXPECT_EQ(four.value->timeline.provider, A);

    // An empty list is no error: it ends without a result and without a load.
    const Selection none = select({}, lines);
    EXPECT_FALSE(none.value);
    EXPECT_FALSE(none.error);
    EXPECT_TRUE(none.loaded.isEmpty());
}

TEST(BestSyncedCandidatesTest, KeepsTheBestSyncedResult)
{
    struct Case {
        const char* name;
        std::map<QString, Outcome> outcomes;
        QStringList loaded;
        std::optional<QString> winner;
        std::optional<QString> error;
        bool mismatch = false;
    };
    using O = Outcome;
    // Word ranks above line, and line above untimed. In the first case A is held, B replaces it
    // and ends the search, so C is never loaded. A mismatch lets the search go on and is thrown
    // only if nothing turns up; another failure ends it at once, giving the result held so far or
    // else the error.
    const std::vector<Case> cases = {
        {"word ends the search", {{A, O::line}, {B, O::word}, {C, O::word}}, {A, B}, B},
        {"the highest rank wins", {{A, O::untimed}, {B, O::line}, {C, O::untimed}}, {A, B, C}, B},
        {"equal ranks keep the earlier", {{A, O::line}, {B, O::line}, {C, O::nothing}}, {A, B, C}, A},
        {"a mismatch is thrown when nothing was found",
         {{A, O::mismatch}, {B, O::nothing}, {C, O::noLines}},
         {A, B, C},
         std::nullopt,
         QStringLiteral("Spicy Lyrics returned a mismatched recording."),
         true},
        {"a mismatch is passed over", {{A, O::mismatch}, {B, O::line}, {C, O::nothing}}, {A, B, C}, B},
        {"a failure keeps the best so far", {{A, O::line}, {B, O::message}, {C, O::word}}, {A, B}, A},
        {"a failure without a result is thrown",
         {{A, O::message}, {B, O::word}, {C, O::word}},
         {A},
         std::nullopt,
         QStringLiteral("Failed for ") + A},
        {"a transport failure ends the search too",
         {{A, O::nothing}, {B, O::transport}, {C, O::word}},
         {A, B},
         std::nullopt,
         NetworkError::sentence(NetworkError::Kind::timedOut)},
        {"a failure after a mismatch is thrown as it is",
         {{A, O::mismatch}, {B, O::message}, {C, O::word}},
         {A, B},
         std::nullopt,
         QStringLiteral("Failed for ") + B},
        {"nothing at all", {{A, O::nothing}, {B, O::nothing}, {C, O::nothing}}, {A, B, C}, std::nullopt},
        {"a result without lines counts as nothing", {{A, O::noLines}, {B, O::untimed}, {C, O::noLines}}, {A, B, C}, B},
    };
    for (const Case& c : cases) {
        const Selection run = select({A, B, C}, c.outcomes);
        EXPECT_EQ(run.loaded, c.loaded) << c.name;
        // Compared as optionals, so a case without a winner also fails if a result comes back.
        EXPECT_EQ(run.value ? std::optional(run.value->timeline.provider) : std::nullopt, c.winner) << c.name;
        EXPECT_EQ(run.error, c.error) << c.name;
        EXPECT_EQ(run.mismatch, c.mismatch) << c.name;
        EXPECT_FALSE(run.cancelled) << c.name;
    }
}

TEST(BestSyncedCandidatesTest, CancellationWinsOverAHeldResult)
{
    // A's line result is already held when B cancels, yet neither is returned and C is not loaded.
    Selection run = select({A, B, C}, {{A, Outcome::line}, {B, Outcome::cancelWhileLoading}, {C, Outcome::word}});
    EXPECT_TRUE(run.cancelled);
    EXPECT_FALSE(run.value);
    EXPECT_EQ(run.loaded, (QStringList{A, B}));

    // A token cancelled beforehand stops the search before its first load.
    CancelToken cancelled;
    cancelled.cancel();
    run = select({A}, {{A, Outcome::word}}, cancelled);
    EXPECT_TRUE(run.cancelled);
    EXPECT_TRUE(run.loaded.isEmpty());
}
