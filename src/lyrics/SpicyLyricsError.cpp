/*
 * Builds both kinds of Spicy Lyrics failure through named factories over a private constructor, so
 * an error's kind and its readable sentence are set together.
 */
#include "SpicyLyricsError.h"

namespace vt {

SpicyLyricsError::SpicyLyricsError(Kind kind, const QString& text) : UserError(text), m_kind(kind)
{
}

SpicyLyricsError SpicyLyricsError::message(const QString& text)
{
    return SpicyLyricsError(Kind::message, text);
}

SpicyLyricsError SpicyLyricsError::mismatchedRecording()
{
    return SpicyLyricsError(Kind::mismatchedRecording, QStringLiteral("Spicy Lyrics returned a mismatched recording."));
}

} // namespace vt
