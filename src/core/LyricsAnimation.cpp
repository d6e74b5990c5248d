#include "LyricsAnimation.h"

#include "UserDefaults.h"

namespace vt::LyricsAnimations {

LyricsAnimation saved(UserDefaults& defaults)
{
    const QString styleKey = QString::fromLatin1(storageKey);
    const QString wordKey = QString::fromLatin1(wordStyleKey);
    const auto stored = defaults.string(styleKey);
    const auto result = stored == QStringLiteral("line") ? LyricsAnimation::line : LyricsAnimation::soft;
    // Each write rewrites the whole file, and this runs at every start: only
    // what changes is written.
    if (stored != rawValue(result)) {
        defaults.set(styleKey, rawValue(result));
    }
    if (defaults.string(wordKey) != rawValue(LyricsAnimation::soft)) {
        defaults.set(wordKey, rawValue(LyricsAnimation::soft));
    }
    return result;
}

bool usesWordTiming(LyricsAnimation style, const LyricLine& line, LyricSyncKind kind)
{
    return style != LyricsAnimation::line && kind == LyricSyncKind::word && !line.words.isEmpty();
}

} // namespace vt::LyricsAnimations
