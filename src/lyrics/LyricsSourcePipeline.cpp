/*
 * Tries the two lyric sources one after the other and awaits the fallback only when neither gave a
 * result with lines. A source's failure is logged or dropped, while the token is checked around
 * each wait, so no answer is returned once it has fired.
 */
#include "LyricsSourcePipeline.h"

#include "core/Logging.h"
#include "core/UserError.h"

namespace vt::LyricsSourcePipeline {

QCoro::Task<SpicyLyricsResult> load(Source spicy, Source musixmatch, Fallback fallback, CancelToken token)
{
    token.throwIfCancelled();
    for (const Source* source : {&spicy, &musixmatch}) {
        token.throwIfCancelled();
        try {
            std::optional<SpicyLyricsResult> result = co_await (*source)();
            if (result && !result->timeline.lines.isEmpty()) {
                token.throwIfCancelled();
                co_return std::move(*result);
            }
        } catch (const Cancelled&) {
            // Must stand before the broader handlers, which would treat a source's cancellation as
            // a failure and move on to the next source.
            throw;
        } catch (const std::exception& error) {
            // The caller has reported this source's failure already.
            qCDebug(vtLyrics).noquote() << "lyrics pipeline: a source failed:" << error.what();
            token.throwIfCancelled();
        } catch (...) {
            token.throwIfCancelled();
        }
    }
    token.throwIfCancelled();
    SpicyLyricsResult result;
    result.timeline = co_await fallback();
    // Cancellation wins over an answer that arrives after it.
    token.throwIfCancelled();
    co_return result;
}

} // namespace vt::LyricsSourcePipeline
