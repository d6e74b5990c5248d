#pragma once

#include "EnumText.h"
#include "LyricsTimeline.h"

namespace vt {

class UserDefaults;

enum class LyricsAnimation { line, word, soft, balanced };

template <>
struct EnumText<LyricsAnimation> {
    static constexpr std::array<std::pair<LyricsAnimation, const char*>, 4> cases{{
        {LyricsAnimation::line, "line"},
        {LyricsAnimation::word, "word"},
        {LyricsAnimation::soft, "soft"},
        {LyricsAnimation::balanced, "balanced"},
    }};
};

namespace LyricsAnimations {

inline constexpr const char* storageKey = "lyricsAnimation";
inline constexpr const char* wordStyleKey = "wordLyricsStyle";

// The style to start with. Older versions stored other word styles; every
// stored style but "line" starts as soft, and both keys are rewritten.
LyricsAnimation saved(UserDefaults& defaults);

// True when this style animates the line syllable by syllable.
bool usesWordTiming(LyricsAnimation style, const LyricLine& line, LyricSyncKind kind);

} // namespace LyricsAnimations

} // namespace vt
