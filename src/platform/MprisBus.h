#pragma once

#include "NowPlayingSession.h"

#include <QString>
#include <QVariantMap>

namespace vt {

// The names MPRIS 2 uses on the bus, shared by the session's parts.
namespace MprisBus {

inline const QString namePrefix = QStringLiteral("org.mpris.MediaPlayer2.");
inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Players that do not answer within this are taken as gone.
constexpr int callTimeoutMs = 1000;

} // namespace MprisBus

// A player as one read found it: its bus name, the properties of its Player
// interface, and the application it belongs to.
struct MprisPlayer {
    QString name;
    QVariantMap properties;
    NowPlayingPlayer identity;
};

} // namespace vt
