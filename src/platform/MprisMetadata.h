#pragma once

#include "MprisBus.h"
#include "NowPlayingSession.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace vt {

// What a player's MPRIS properties mean: the values read strictly by their
// D-Bus types, and the Now Playing item they make.
namespace MprisMetadata {

// a{sv} whether it came demarshalled or as a D-Bus argument.
QVariantMap asMap(const QVariant& value);
// Any finite number.
std::optional<double> asNumber(const QVariant& value);
std::optional<QString> asText(const QVariant& value);
// xesam:artist and xesam:composer are lists; a few players send one text.
std::optional<QString> asJoinedText(const QVariant& value);
// An object path, or a text standing for one; empty for anything else.
QString trackPath(const QVariant& value);

// A boolean property that is there and true.
bool flag(const QVariantMap& properties, const QString& key);
QString status(const QVariantMap& properties);
bool hasTitle(const QVariantMap& properties);
// mpris:artUrl when the player gives one.
std::optional<QUrl> artAddress(const QVariantMap& properties);

// The item of a player, sampled at `timestamp`, without its cover: the
// artwork fetcher fills that in from artAddress().
NowPlayingItem item(const MprisPlayer& player, double timestamp);

} // namespace MprisMetadata

} // namespace vt
