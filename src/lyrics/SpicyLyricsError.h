#pragma once

#include "core/UserError.h"

#include <QString>

namespace vt {

// A Spicy Lyrics failure the user should read. A mismatched recording is told
// apart from a message: candidate selection passes over the first and stops
// at the second.
class SpicyLyricsError : public UserError {
public:
    enum class Kind { message, mismatchedRecording };

    // message(text) makes an error; message() reads its sentence.
    static SpicyLyricsError message(const QString& text);
    static SpicyLyricsError mismatchedRecording();
    using UserError::message;

    Kind kind() const { return m_kind; }
    bool isMismatchedRecording() const { return m_kind == Kind::mismatchedRecording; }

private:
    SpicyLyricsError(Kind kind, const QString& text);

    Kind m_kind;
};

} // namespace vt
