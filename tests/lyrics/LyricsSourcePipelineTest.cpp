/*
 * Runs LyricsSourcePipeline::load with two scripted sources and a scripted fallback, and checks
 * who was asked, in what order, and what came out. An Answer picks how a source behaves, answer()
 * plays it as a coroutine, and pipeline() wires both sources and the fallback to one PipelineRun
 * that logs each call. The tests then compare that log with the value, error or cancellation that
 * load ended in. One token is handed both to load and to the sources, so a source can cancel the
 * load it is answering.
 */
#include "lyrics/LyricsSourcePipeline.h"
#include "lyrics/SpicyLyricsError.h"

#include "core/UserError.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

using namespace vt;

namespace {

enum class Answer { lines, noLines, nothing, fails, cancelled, cancelWhileAnswering };

// Marks the last line as background, the first as opposite-aligned and the first as parent of the
// last, so every vocal-part field is filled as soon as there is a line. Line ids are random: two
// calls never compare equal, and a test that checks for an unchanged result has to keep the one it
// passed in.
SpicyLyricsResult spicyResult(int lines)
{
    SpicyLyricsResult r;
    r.timeline.kind = LyricSyncKind::word;
    r.timeline.provider = QStringLiteral("Spicy Lyrics");
    for (int i = 0; i < lines; ++i) {
        // Lines follow each other without gaps: for three lines the times are 1 to 2, 2 to 3 and 3
        // to 4.
        r.timeline.lines.append(LyricLine{QUuid::createUuid(), QStringLiteral("sung"), 1.0 + i, 2.0 + i, {}});
    }
    r.credits.append(SpicyCredit{QStringLiteral("Lyrics: Spicy Lyrics"), std::nullopt});
    if (lines > 0) {
        r.backgroundLineIDs.insert(r.timeline.lines.last().id);
        r.oppositeAlignedLineIDs.insert(r.timeline.lines.first().id);
        r.backgroundParents.insert(r.timeline.lines.last().id, r.timeline.lines.first().id);
    }
    return r;
}

// The parameters are taken by value because a coroutine may run after its caller's arguments are
// gone; the copies live in its frame.
QCoro::Task<std::optional<SpicyLyricsResult>> answer(Answer kind, SpicyLyricsResult withLines, CancelToken token)
{
    switch (kind) {
    case Answer::lines:
        co_return withLines;
    case Answer::noLines:
        co_return spicyResult(0);
    case Answer::nothing:
        co_return std::nullopt;
    case Answer::fails:
        throw SpicyLyricsError::message(QStringLiteral("Spicy Lyrics is unavailable (HTTP 500)."));
    case Answer::cancelled:
        throw Cancelled();
    case Answer::cancelWhileAnswering:
        // Cancels and still returns usable lines, so a test can tell whether the pipeline looks at
        // the token again after a source has answered. This works on a copy of the token, so
        // copies must share their state.
        token.cancel();
        co_return withLines;
    }
    co_return std::nullopt;
}

QCoro::Task<LyricsTimeline> fallbackTimeline(bool fails)
{
    if (fails) {
        throw UserError(QStringLiteral("fallback failed"));
    }
    LyricsTimeline timeline;
    timeline.kind = LyricSyncKind::line;
    timeline.provider = QStringLiteral("LRCLIB");
    timeline.lines.append(LyricLine{QUuid::createUuid(), QStringLiteral("from LRCLIB"), 0.0, 1.0, {}});
    co_return timeline;
}

// The order of the names in asked is the order of the calls. At most one of value, error and
// cancelled is set by a run.
struct PipelineRun {
    QStringList asked;
    std::optional<SpicyLyricsResult> value;
    std::optional<QString> error;
    bool cancelled = false;
};

PipelineRun pipeline(Answer first, Answer second, bool fallbackFails = false, CancelToken token = {},
                     const SpicyLyricsResult& firstResult = spicyResult(3))
{
    PipelineRun run;
    // The name is logged when the pipeline calls the source, not when the task finishes, so
    // sources that fail or cancel are logged too. Capturing run by reference is fine because
    // test::await ends before pipeline() returns.
    const LyricsSourcePipeline::Source spicy = [&run, first, firstResult, token] {
        run.asked.append(QStringLiteral("spicy"));
        return answer(first, firstResult, token);
    };
    const LyricsSourcePipeline::Source musixmatch = [&run, second, token] {
        run.asked.append(QStringLiteral("musixmatch"));
        return answer(second, spicyResult(2), token);
    };
    const LyricsSourcePipeline::Fallback fallback = [&run, fallbackFails] {
        run.asked.append(QStringLiteral("fallback"));
        return fallbackTimeline(fallbackFails);
    };
    // Only UserError and Cancelled are turned into fields; an exception that matches neither
    // handler leaves pipeline() and fails the test.
    try {
        run.value = test::await(LyricsSourcePipeline::load(spicy, musixmatch, fallback, token));
    } catch (const UserError& e) {
        run.error = e.message();
    } catch (const Cancelled&) {
        run.cancelled = true;
    }
    return run;
}

} // namespace

TEST(LyricsSourcePipelineTest, TheFirstSourceWithLinesWinsUnchanged)
{
    const SpicyLyricsResult first = spicyResult(3);
    const PipelineRun run = pipeline(Answer::lines, Answer::lines, false, {}, first);
    EXPECT_EQ(run.asked, QStringList{QStringLiteral("spicy")});
    ASSERT_TRUE(run.value);
    // The ids are part of what is compared, so a result rebuilt with new ids would not pass.
    EXPECT_EQ(run.value->timeline.lines, first.timeline.lines);
    EXPECT_EQ(run.value->credits, first.credits);
    EXPECT_EQ(run.value->backgroundLineIDs, first.backgroundLineIDs);
    EXPECT_EQ(run.value->oppositeAlignedLineIDs, first.oppositeAlignedLineIDs);
    EXPECT_EQ(run.value->backgroundParents, first.backgroundParents);
}

TEST(LyricsSourcePipelineTest, SkipsEmptyAndFailingSources)
{
    struct Case {
        const char* name;
        Answer first;
        Answer second;
        QStringList asked;
        QString winner;
    };
    const QStringList all{QStringLiteral("spicy"), QStringLiteral("musixmatch"), QStringLiteral("fallback")};
    const std::vector<Case> cases = {
        {"no lines, then nothing", Answer::noLines, Answer::nothing, all, QStringLiteral("from LRCLIB")},
        {"a failure, then nothing", Answer::fails, Answer::nothing, all, QStringLiteral("from LRCLIB")},
        {"a failure, then lines",
         Answer::fails,
         Answer::lines,
         {QStringLiteral("spicy"), QStringLiteral("musixmatch")},
         QStringLiteral("sung")},
        {"nothing, then a failure", Answer::nothing, Answer::fails, all, QStringLiteral("from LRCLIB")},
    };
    for (const Case& c : cases) {
        // The second source and the first both sing "sung", so the asked list is what tells them
        // apart; the text tells either from the fallback.
        const PipelineRun run = pipeline(c.first, c.second);
        EXPECT_EQ(run.asked, c.asked) << c.name;
        ASSERT_TRUE(run.value) << c.name;
        EXPECT_EQ(run.value->timeline.lines.first().text, c.winner) << c.name;
        // Three names mean that the fallback was reached, since it is asked last.
        if (c.asked.size() == 3) {
            // The fallback's timeline comes without credits or vocal parts.
            EXPECT_EQ(run.value->timeline.provider, QStringLiteral("LRCLIB")) << c.name;
            EXPECT_TRUE(run.value->credits.isEmpty()) << c.name;
            EXPECT_TRUE(run.value->backgroundLineIDs.isEmpty()) << c.name;
            EXPECT_TRUE(run.value->oppositeAlignedLineIDs.isEmpty()) << c.name;
            EXPECT_TRUE(run.value->backgroundParents.isEmpty()) << c.name;
        }
    }
}

TEST(LyricsSourcePipelineTest, CancellationWinsAndFallbackErrorsPassThrough)
{
    // A source that throws Cancelled is not treated like a failing one: the second source could
    // deliver lines but is not asked.
    PipelineRun run = pipeline(Answer::cancelled, Answer::lines);
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(run.asked, QStringList{QStringLiteral("spicy")});

    // The lines the source returned are dropped, because the token was cancelled by the time they
    // arrived.
    run = pipeline(Answer::cancelWhileAnswering, Answer::lines);
    EXPECT_TRUE(run.cancelled);
    EXPECT_FALSE(run.value);
    EXPECT_EQ(run.asked, QStringList{QStringLiteral("spicy")});

    // With a token cancelled before the load starts, not even the first source is called.
    CancelToken token;
    token.cancel();
    run = pipeline(Answer::lines, Answer::lines, false, token);
    EXPECT_TRUE(run.cancelled);
    EXPECT_TRUE(run.asked.isEmpty());

    // Nothing comes after the fallback, so its UserError reaches the caller with its message
    // intact.
    run = pipeline(Answer::nothing, Answer::nothing, true);
    EXPECT_EQ(run.error, QStringLiteral("fallback failed"));
    EXPECT_EQ(run.asked.size(), 3);
}
