/*
 * Interprets the loosely typed property map of a player. Small readers accept a value only when
 * its type fits and otherwise give an empty result, so a malformed property is treated like an
 * absent one. item() combines them into a Now Playing item, leaving fields unset where the player
 * says nothing usable. Nothing here keeps state between calls.
 */
#include "MprisMetadata.h"

#include "PlayerIdentity.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QStringList>
#include <QUrl>

#include <cmath>

namespace vt::MprisMetadata {

QVariantMap asMap(const QVariant& value)
{
    // A nested map can arrive still marshalled, and toMap() would turn that into an empty map.
    // Values that are no map at all do end up empty, so lookups in the result simply find nothing.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    }
    return value.toMap();
}

std::optional<double> asNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const double number = value.toDouble();
        if (std::isfinite(number)) {
            return number;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> asText(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QString) {
        return value.toString();
    }
    return std::nullopt;
}

std::optional<QString> asJoinedText(const QVariant& value)
{
    // ["A", "B"] becomes "A, B". An empty list gives an empty text, not an absent one.
    if (value.metaType().id() == QMetaType::QStringList) {
        return value.toStringList().join(QStringLiteral(", "));
    }
    return asText(value);
}

QString trackPath(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

bool flag(const QVariantMap& properties, const QString& key)
{
    const QVariant value = properties.value(key);
    // Strict on purpose of the type: an absent key, the number 1 or the text "true" all count as
    // false.
    return value.metaType().id() == QMetaType::Bool && value.toBool();
}

QString status(const QVariantMap& properties)
{
    return properties.value(QStringLiteral("PlaybackStatus")).toString();
}

bool hasTitle(const QVariantMap& properties)
{
    // A missing title, one of the wrong type and one made only of spaces all count as no title.
    return !asText(asMap(properties.value(QStringLiteral("Metadata"))).value(QStringLiteral("xesam:title")))
                .value_or(QString())
                .trimmed()
                .isEmpty();
}

std::optional<QUrl> artAddress(const QVariantMap& properties)
{
    const QVariantMap metadata = asMap(properties.value(QStringLiteral("Metadata")));
    // An empty text is treated as no cover, so callers get no blank address.
    if (const auto art = asText(metadata.value(QStringLiteral("mpris:artUrl"))); art && !art->isEmpty()) {
        return QUrl(*art);
    }
    return std::nullopt;
}

NowPlayingItem item(const MprisPlayer& player, double timestamp)
{
    const QVariantMap& properties = player.properties;
    const QVariantMap metadata = asMap(properties.value(QStringLiteral("Metadata")));
    NowPlayingItem result;
    result.player = player.identity;
    NowPlayingInfo& info = result.info;
    info.title = asText(metadata.value(QStringLiteral("xesam:title")));
    info.artist = asJoinedText(metadata.value(QStringLiteral("xesam:artist")));
    info.album = asText(metadata.value(QStringLiteral("xesam:album")));
    info.composer = asJoinedText(metadata.value(QStringLiteral("xesam:composer")));
    info.contentItemIdentifier = PlayerIdentity::contentItemIdentifier(
        player.identity.bundleIdentifier, trackPath(metadata.value(QStringLiteral("mpris:trackid"))));
    // Microseconds to seconds: 215000000 becomes 215. Without a usable length the duration stays
    // unset rather than 0.
    if (const auto length = asNumber(metadata.value(QStringLiteral("mpris:length")))) {
        info.duration = *length / 1e6;
    }
    // Position is a property of the player itself, not an entry of Metadata like the length.
    if (const auto position = asNumber(properties.value(QStringLiteral("Position")))) {
        info.elapsedTime = *position / 1e6;
    }
    const bool playing = status(properties) == QLatin1StringView("Playing");
    // Rate is the speed chosen for playback and can stay at 1.0 while paused, so it counts only
    // when the status is "Playing". A playing player without a usable Rate is taken to run at
    // normal speed.
    info.playbackRate = playing ? asNumber(properties.value(QStringLiteral("Rate"))).value_or(1.0) : 0.0;
    info.timestamp = timestamp;
    // Left unset when the player has no Shuffle, which keeps "not supported" apart from 0 for off.
    if (const QVariant shuffle = properties.value(QStringLiteral("Shuffle"));
        shuffle.metaType().id() == QMetaType::Bool) {
        info.shuffleMode = shuffle.toBool() ? 1 : 0;
    }
    // The numbers do not follow the order in which the repeat command steps: None, Playlist, Track
    // gives 0, 2, 1. An unknown text leaves the mode unset.
    if (const auto loop = asText(properties.value(QStringLiteral("LoopStatus")))) {
        if (*loop == QLatin1StringView("None")) {
            info.repeatMode = 0;
        } else if (*loop == QLatin1StringView("Track")) {
            info.repeatMode = 1;
        } else if (*loop == QLatin1StringView("Playlist")) {
            info.repeatMode = 2;
        }
    }
    return result;
}

} // namespace vt::MprisMetadata
