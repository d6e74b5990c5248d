/*
 * Hashes lyric words and lines so they can key Qt containers, and finds the line that is current
 * at a playback time.
 */
#include "LyricsTimeline.h"

namespace vt {

size_t qHash(const LyricWord& word, size_t seed)
{
    return qHashMulti(seed, word.id, word.text, word.start, word.end);
}

size_t qHash(const LyricLine& line, size_t seed)
{
    // has_value() is hashed beside the value, so a missing start and a start of 0 feed in
    // different data.
    size_t h = qHashMulti(seed, line.id, line.text, line.start.has_value(), line.start.value_or(0),
                          line.end.has_value(), line.end.value_or(0));
    // Each word's hash seeds the next, which makes word order count.
    for (const auto& word : line.words) {
        h = qHash(word, h);
    }
    return h;
}

const LyricsTimeline& LyricsTimeline::empty()
{
    static const LyricsTimeline value{};
    return value;
}

// Starts of 5, none, 10 and 20 at time 12 give index 2. The result is 0 before the first start and
// also for an empty list, so check `lines` before indexing with it.
int LyricsTimeline::activeLineIndex(double time) const
{
    if (kind == LyricSyncKind::staticText || lines.isEmpty()) {
        return 0;
    }
    int answer = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const auto& start = lines[i].start;
        if (!start) {
            continue;
        }
        if (*start <= time) {
            answer = i;
        } else {
            break;
        }
    }
    return answer;
}

} // namespace vt
