#pragma once

#include <QLoggingCategory>

// One category per folder; QT_LOGGING_RULES turns them on ("vt.*.debug=true").
// A debug line where an error is dropped or a reader gives nothing, a warning
// where the user will see a failure. Never a token, key, code, verifier,
// request body or lyric text.
namespace vt {

Q_DECLARE_LOGGING_CATEGORY(vtCore)
Q_DECLARE_LOGGING_CATEGORY(vtPlatform)
Q_DECLARE_LOGGING_CATEGORY(vtRaster)
Q_DECLARE_LOGGING_CATEGORY(vtPlayback)
Q_DECLARE_LOGGING_CATEGORY(vtLyrics)
Q_DECLARE_LOGGING_CATEGORY(vtIdentity)
Q_DECLARE_LOGGING_CATEGORY(vtArtwork)
Q_DECLARE_LOGGING_CATEGORY(vtModel)
Q_DECLARE_LOGGING_CATEGORY(vtAppstate)
Q_DECLARE_LOGGING_CATEGORY(vtLyricview)
Q_DECLARE_LOGGING_CATEGORY(vtCinema)
Q_DECLARE_LOGGING_CATEGORY(vtShell)
Q_DECLARE_LOGGING_CATEGORY(vtSettings)

} // namespace vt
