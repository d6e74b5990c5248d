/*
 * Loads track candidates in turn and picks the lyrics with the finest timing. The list is checked
 * as a whole before the first load. After that the loop carries two things, the best result so far
 * and the last mismatch, and these decide whether the search ends in lyrics, an exception or
 * nothing.
 */
#include "BestSyncedCandidates.h"

#include "SpicyLyricsError.h"
#include "SpicyLyricsService.h"

#include "core/Logging.h"
#include "core/UserError.h"

#include <exception>

namespace vt::SpicyLyricsService {

namespace {

constexpr qsizetype maxCandidates = 4;

int rank(LyricSyncKind kind)
{
    switch (kind) {
    case LyricSyncKind::word:
        return 3;
    case LyricSyncKind::line:
        return 2;
    case LyricSyncKind::staticText:
        return 1;
    }
    return 0;
}

} // namespace

QCoro::Task<std::optional<SpicyLyricsResult>> bestSync(QStringList trackIDs, CandidateLoader load, CancelToken token,
                                                       Endpoints endpoints)
{
    if (trackIDs.size() > maxCandidates) {
        throw SpicyLyricsError::message(QStringLiteral("Invalid catalog candidates."));
    }
    for (const QString& id : trackIDs) {
        // The identifier must come back unchanged, so a form that trackID() would have to convert
        // is refused.
        if (trackID(id, endpoints) != id) {
            throw SpicyLyricsError::message(QStringLiteral("Invalid catalog candidates."));
        }
    }

    std::optional<SpicyLyricsResult> best;
    std::optional<SpicyLyricsError> mismatch;
    for (const QString& id : trackIDs) {
        token.throwIfCancelled();
        std::optional<SpicyLyricsResult> result;
        std::exception_ptr failure;
        try {
            result = co_await load(id);
        } catch (const Cancelled&) {
            // Without this clause the last one would catch the cancellation too, and it could end
            // as a normal result.
            throw;
        } catch (const SpicyLyricsError& error) {
            if (error.isMismatchedRecording()) {
                qCDebug(vtLyrics).noquote() << "Spicy Lyrics candidate" << id << ": a different recording";
                token.throwIfCancelled();
                mismatch = error;
                continue;
            }
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        // Checked before the failure is looked at, so that a cancellation during the load wins
        // over its error or result.
        token.throwIfCancelled();
        if (failure) {
            // Lyrics already found are worth more than the error, so a later failure only stops
            // the search.
            if (best) {
                qCDebug(vtLyrics).noquote() << "Spicy Lyrics candidate" << id << "failed; keeping the best so far";
                co_return best;
            }
            std::rethrow_exception(failure);
        }
        // Only a higher rank replaces the best, so the earlier candidate wins a tie: of line,
        // untimed, line the first is kept.
        if (result && !result->timeline.lines.isEmpty()
            && (!best || rank(result->timeline.kind) > rank(best->timeline.kind))) {
            best = std::move(result);
            if (best->timeline.kind == LyricSyncKind::word) {
                co_return best;
            }
        }
    }
    if (best) {
        co_return best;
    }
    if (mismatch) {
        throw *mismatch;
    }
    co_return std::nullopt;
}

} // namespace vt::SpicyLyricsService
