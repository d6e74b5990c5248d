/*
 * Reads an LRCLIB record from JSON and turns it into a timeline. fromJson() takes a record as a
 * whole or not at all; timeline() then tries its forms from the finest timing to the coarsest and
 * returns the first that qualifies. An instrumental yields a labelled timeline without lines,
 * which differs from the empty one for a record with no lyrics.
 */
#include "LRCLIBResponse.h"

#include "LrcParser.h"
#include "LyricsText.h"
#include "LyricsfileParser.h"

#include "core/JsonFields.h"

namespace vt {

std::optional<LRCLIBResponse> LRCLIBResponse::fromJson(const QJsonObject& object)
{
    JsonFields fields(object);
    const std::optional<bool> instrumental = fields.boolean("instrumental");
    if (!instrumental) {
        return std::nullopt;
    }
    LRCLIBResponse record;
    record.instrumental = *instrumental;
    record.trackName = fields.text("trackName");
    record.artistName = fields.text("artistName");
    record.albumName = fields.text("albumName");
    record.duration = fields.number("duration");
    record.hasWordSync = fields.boolean("hasWordSync");
    record.plainLyrics = fields.text("plainLyrics");
    record.syncedLyrics = fields.text("syncedLyrics");
    record.lyricsfile = fields.text("lyricsfile");
    // Has to follow the last read, because it judges all the fields read so far.
    if (!fields.usable()) {
        return std::nullopt;
    }
    return record;
}

namespace LyricsService {

LyricsTimeline fallback(QStringView text, const QString& provider)
{
    LyricsTimeline timeline;
    timeline.kind = LyricSyncKind::staticText;
    timeline.provider = provider;
    for (QStringView piece : LyricsText::lines(text)) {
        const QStringView trimmed = piece.trimmed();
        if (trimmed.isEmpty()) {
            continue;
        }
        LyricLine line;
        // The pieces are views into the caller's text; the copy lets the line outlive it.
        line.text = trimmed.toString();
        timeline.lines.append(std::move(line));
    }
    return timeline;
}

LyricsTimeline timeline(const LRCLIBResponse& record, double duration)
{
    // Tested first, so any lyrics in an instrumental record are ignored.
    if (record.instrumental) {
        LyricsTimeline instrumental;
        instrumental.kind = LyricSyncKind::staticText;
        instrumental.provider = QStringLiteral("LRCLIB \u00B7 Instrumental");
        return instrumental;
    }
    if (record.lyricsfile) {
        std::optional<LyricsTimeline> parsed = LyricsfileParser::parse(*record.lyricsfile);
        // One line with word times is enough. A file that parses but has none is passed over in
        // favour of the synced text.
        if (parsed && std::any_of(parsed->lines.cbegin(), parsed->lines.cend(), [](const LyricLine& line) {
                return !line.words.isEmpty();
            })) {
            return std::move(*parsed);
        }
    }
    if (record.syncedLyrics && !record.syncedLyrics->isEmpty()) {
        // The duration only matters for the end of the last line.
        return LRCParser::parse(*record.syncedLyrics, duration);
    }
    if (record.plainLyrics && !record.plainLyrics->isEmpty()) {
        return fallback(*record.plainLyrics, QStringLiteral("LRCLIB"));
    }
    return LyricsTimeline::empty();
}

} // namespace LyricsService

} // namespace vt
