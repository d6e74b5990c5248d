#pragma once

#include "core/LyricsTimeline.h"

#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>

namespace vt {

// One LRCLIB record as the service sends it.
struct LRCLIBResponse {
    std::optional<QString> trackName;
    std::optional<QString> artistName;
    std::optional<QString> albumName;
    std::optional<double> duration;
    bool instrumental = false;
    // Decoded, never consulted.
    std::optional<bool> hasWordSync;
    std::optional<QString> plainLyrics;
    std::optional<QString> syncedLyrics;
    std::optional<QString> lyricsfile;

    // Strict: nothing when "instrumental" is not a Boolean or another known
    // key holds a value of the wrong type. A null counts as absent.
    static std::optional<LRCLIBResponse> fromJson(const QJsonObject& object);
};

namespace LyricsService {

// Untimed lines, one per non-blank text line, trimmed.
LyricsTimeline fallback(QStringView text, const QString& provider);

// The best form a record offers: word-timed, then line-timed, then plain.
LyricsTimeline timeline(const LRCLIBResponse& record, double duration);

} // namespace LyricsService

} // namespace vt
