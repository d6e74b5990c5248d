#pragma once

#include "core/LyricsTimeline.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace vt {

// One credit line shown under the lyrics; the label is its identity.
struct SpicyCredit {
    QString label;
    std::optional<QUrl> url;

    const QString& id() const { return label; }

    friend bool operator==(const SpicyCredit&, const SpicyCredit&) = default;
};

// Everything one lyrics reply yields. Every id in the sets and the map is the
// id of a line in timeline.lines. Lyrics from another source have no credits
// and empty sets.
struct SpicyLyricsResult {
    LyricsTimeline timeline;
    QList<SpicyCredit> credits;
    QSet<QUuid> backgroundLineIDs;
    QSet<QUuid> oppositeAlignedLineIDs;
    // Background line id to the lead line of the same lyric item.
    QHash<QUuid, QUuid> backgroundParents;
};

// Which service supplied the lyrics on screen.
enum class AppLyricsSource { lrclib, spicy };

template <>
struct EnumText<AppLyricsSource> {
    static constexpr std::array<std::pair<AppLyricsSource, const char*>, 2> cases{{
        {AppLyricsSource::lrclib, "lrclib"},
        {AppLyricsSource::spicy, "spicy"},
    }};
};

// Hashed by its stored text, so the hash stays the same across builds.
inline size_t qHash(AppLyricsSource source, size_t seed = 0)
{
    return qHash(rawValue(source), seed);
}

} // namespace vt
