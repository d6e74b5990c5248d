#pragma once

#include "ScriptBridge.h"

namespace vt {

// The Spotify desktop player as its bridge script reads it.
struct SpotifyScriptPlayer {
    static constexpr int fewestItems = 10;

    static QString name() { return QStringLiteral("Spotify"); }
    static QString bundleIdentifier();
    static QString script();
    static MusicSnapshot report(const AppleEventDescriptor& items, const QString& title);
};

using SpotifyBridgeError = ScriptBridgeError<SpotifyScriptPlayer>;
using SpotifyBridge = ScriptBridge<SpotifyScriptPlayer>;

} // namespace vt
