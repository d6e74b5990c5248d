#pragma once

#include "LRCLIBResponse.h"

#include "core/MusicSnapshot.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace vt::LyricsService {

struct LookupFields {
    QString title;
    QString artist;
};

// Now Playing reports get their video tags and "Artist - Topic" names cleaned
// up; other sources are used as they are.
LookupFields lookupFields(const MusicSnapshot& snapshot);

// Lookup title, lookup artist, album and whole seconds, joined by U+001F.
QString cacheKey(const MusicSnapshot& snapshot);

// The comparison form: case and diacritics folded, words of letters and
// numbers joined by single spaces. Independent of the locale.
QString normalized(QStringView text);

int score(const LRCLIBResponse& record, const MusicSnapshot& snapshot);

// The best-scoring search record with the same title and artist, the earlier
// one at equal scores.
std::optional<LRCLIBResponse> bestMatch(const QList<LRCLIBResponse>& records, const MusicSnapshot& snapshot);

// Whole seconds, halves away from zero; a duration that is not finite or does
// not fit counts as 0.
qint64 wholeSeconds(double duration);

} // namespace vt::LyricsService
