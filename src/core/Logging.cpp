#include "Logging.h"

namespace vt {

// Debug lines are off unless QT_LOGGING_RULES asks for them; warnings show.
Q_LOGGING_CATEGORY(vtCore, "vt.core", QtInfoMsg)
Q_LOGGING_CATEGORY(vtPlatform, "vt.platform", QtInfoMsg)
Q_LOGGING_CATEGORY(vtRaster, "vt.raster", QtInfoMsg)
Q_LOGGING_CATEGORY(vtPlayback, "vt.playback", QtInfoMsg)
Q_LOGGING_CATEGORY(vtLyrics, "vt.lyrics", QtInfoMsg)
Q_LOGGING_CATEGORY(vtIdentity, "vt.identity", QtInfoMsg)
Q_LOGGING_CATEGORY(vtArtwork, "vt.artwork", QtInfoMsg)
Q_LOGGING_CATEGORY(vtModel, "vt.model", QtInfoMsg)
Q_LOGGING_CATEGORY(vtAppstate, "vt.appstate", QtInfoMsg)
Q_LOGGING_CATEGORY(vtLyricview, "vt.lyricview", QtInfoMsg)
Q_LOGGING_CATEGORY(vtCinema, "vt.cinema", QtInfoMsg)
Q_LOGGING_CATEGORY(vtShell, "vt.shell", QtInfoMsg)
Q_LOGGING_CATEGORY(vtSettings, "vt.settings", QtInfoMsg)

} // namespace vt
