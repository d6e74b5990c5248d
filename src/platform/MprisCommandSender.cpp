/*
 * Turns one command into one blocking D-Bus call. The player's property snapshot decides first: a
 * command it does not allow returns false before anything is sent. Otherwise the matching case
 * fills in `call`, either a Player method or a Set on the properties interface, and the single
 * send at the end serves them all.
 */
#include "MprisCommandSender.h"

#include "MprisMetadata.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <cmath>

namespace vt {

using MprisMetadata::asMap;
using MprisMetadata::asText;
using MprisMetadata::flag;
using MprisMetadata::trackPath;

MprisCommandSender::MprisCommandSender(QDBusConnection bus) : m_bus(std::move(bus))
{
}

bool MprisCommandSender::send(const MprisPlayer& player, NowPlayingCommand command,
                              std::optional<double> position) const
{
    const QVariantMap& properties = player.properties;
    // A missing CanControl counts as false, so such a player gets no commands at all.
    if (!flag(properties, QStringLiteral("CanControl"))) {
        return false;
    }
    auto method = [&](const QString& member) {
        return QDBusMessage::createMethodCall(player.name, MprisBus::objectPath, MprisBus::playerInterface, member);
    };
    auto setProperty = [&](const QString& property, const QVariant& value) {
        QDBusMessage call = QDBusMessage::createMethodCall(player.name, MprisBus::objectPath,
                                                           MprisBus::propertiesInterface, QStringLiteral("Set"));
        // Set expects its third argument as a D-Bus variant. Without the QDBusVariant wrapper the
        // value would go out as a bare boolean or string and the signature would not match.
        call << MprisBus::playerInterface << property << QVariant::fromValue(QDBusVariant(value));
        return call;
    };
    QDBusMessage call;
    switch (command) {
    case NowPlayingCommand::togglePlayPause: {
        // The permission needed depends on the direction of the toggle: a playing player must
        // allow pausing, while a paused or stopped one must allow playing.
        const bool playing = MprisMetadata::status(properties) == QLatin1StringView("Playing");
        if (!flag(properties, playing ? QStringLiteral("CanPause") : QStringLiteral("CanPlay"))) {
            return false;
        }
        call = method(QStringLiteral("PlayPause"));
        break;
    }
    case NowPlayingCommand::nextTrack:
        if (!flag(properties, QStringLiteral("CanGoNext"))) {
            return false;
        }
        call = method(QStringLiteral("Next"));
        break;
    case NowPlayingCommand::previousTrack:
        if (!flag(properties, QStringLiteral("CanGoPrevious"))) {
            return false;
        }
        call = method(QStringLiteral("Previous"));
        break;
    case NowPlayingCommand::advanceShuffleMode: {
        const QVariant shuffle = properties.value(QStringLiteral("Shuffle"));
        // The type test tells a player without Shuffle from one where it is off; only the latter
        // has something to toggle.
        if (shuffle.metaType().id() != QMetaType::Bool) {
            return false;
        }
        call = setProperty(QStringLiteral("Shuffle"), !shuffle.toBool());
        break;
    }
    case NowPlayingCommand::advanceRepeatMode: {
        const auto loop = asText(properties.value(QStringLiteral("LoopStatus")));
        if (!loop) {
            return false;
        }
        // Off, all, one, and round again.
        QString next;
        if (*loop == QLatin1StringView("None")) {
            next = QStringLiteral("Playlist");
        } else if (*loop == QLatin1StringView("Playlist")) {
            next = QStringLiteral("Track");
        } else {
            // Reached from "Track" and also from an unknown value, which brings the cycle back to
            // a known state.
            next = QStringLiteral("None");
        }
        call = setProperty(QStringLiteral("LoopStatus"), next);
        break;
    }
    case NowPlayingCommand::changePlaybackPosition: {
        if (!flag(properties, QStringLiteral("CanSeek"))) {
            return false;
        }
        const QVariantMap metadata = asMap(properties.value(QStringLiteral("Metadata")));
        const QString track = trackPath(metadata.value(QStringLiteral("mpris:trackid")));
        // SetPosition names the track it is meant for, so a real track path is required.
        // QDBusObjectPath empties itself when given an invalid path, so a text id such as "track
        // 5" fails the last test.
        if (track.isEmpty() || track == QLatin1StringView("/org/mpris/MediaPlayer2/TrackList/NoTrack")
            || !QDBusObjectPath(track).path().startsWith(u'/')) {
            return false;
        }
        double seconds = position.value_or(0);
        // Must come before the rounding below, because llround() has no defined result for NaN or
        // infinity. A missing position likewise seeks to the start.
        if (!std::isfinite(seconds) || seconds < 0) {
            seconds = 0;
        }
        call = method(QStringLiteral("SetPosition"));
        // MPRIS counts in microseconds as a signed 64-bit integer: 12.5 seconds is sent as
        // 12500000.
        call << QVariant::fromValue(QDBusObjectPath(track)) << qlonglong(std::llround(seconds * 1e6));
        break;
    }
    }
    // Blocks the calling thread for up to callTimeoutMs without running its event loop. A timeout
    // comes back as an error message, so it reads as false just like a refusal.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, MprisBus::callTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace vt
