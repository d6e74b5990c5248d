#include "LyricsAnimation.h"

#include "UserDefaults.h"

namespace vt::LyricsAnimations {

LyricsAnimation saved(UserDefaults& defaults)
{
    const auto stored = defaults.string(QString::fromLatin1(storageKey));
    const auto result = stored == QStringLiteral("line") ? LyricsAnimation::line : LyricsAnimation::soft;
    defaults.set(QString::fromLatin1(storageKey), rawValue(result));
    defaults.set(QString::fromLatin1(wordStyleKey), rawValue(LyricsAnimation::soft));
    return result;
}

bool usesWordTiming(LyricsAnimation style, const LyricLine& line, LyricSyncKind kind)
{
    return style != LyricsAnimation::line && kind == LyricSyncKind::word && !line.words.isEmpty();
}

} // namespace vt::LyricsAnimations
