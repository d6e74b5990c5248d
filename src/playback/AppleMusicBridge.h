/*
 * Supplies the names, script and list reader for Apple Music as static members of a type that the
 * shared ScriptBridge template takes as its parameter.
 */
#pragma once

#include "ScriptBridge.h"

namespace vt {

// Music as its bridge script reads it.
struct MusicScriptPlayer {
    static constexpr int fewestItems = 11;

    static QString name() { return QStringLiteral("Apple Music"); }
    static QString bundleIdentifier();
    static QString script();
    static MusicSnapshot report(const AppleEventDescriptor& items, const QString& title);
};

using AppleMusicBridgeError = ScriptBridgeError<MusicScriptPlayer>;
using AppleMusicBridge = ScriptBridge<MusicScriptPlayer>;

} // namespace vt
