/*
 * Holds what a player reported at one moment, along with the source it came from and the provider
 * choices a user can make. EnumText gives both enums a fixed text form, while title() gives the
 * name to display.
 */
#pragma once

#include "EnumText.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace vt {

enum class PlaybackSource { appleMusic, spotify, system };

template <>
struct EnumText<PlaybackSource> {
    // The row count is written out: a new enumerator needs a row and a higher count. Too low does
    // not compile, and too high leaves a row with a null name.
    static constexpr std::array<std::pair<PlaybackSource, const char*>, 3> cases{{
        {PlaybackSource::appleMusic, "appleMusic"},
        {PlaybackSource::spotify, "spotify"},
        {PlaybackSource::system, "system"},
    }};
};

QString title(PlaybackSource source);

// Adds `automatic` to the sources; a snapshot itself names a concrete source.
enum class MusicProviderChoice { automatic, appleMusic, spotify, system };

template <>
struct EnumText<MusicProviderChoice> {
    static constexpr std::array<std::pair<MusicProviderChoice, const char*>, 4> cases{{
        {MusicProviderChoice::automatic, "automatic"},
        {MusicProviderChoice::appleMusic, "appleMusic"},
        {MusicProviderChoice::spotify, "spotify"},
        {MusicProviderChoice::system, "system"},
    }};
};

QString title(MusicProviderChoice choice);

// One report of what a player is playing, as it was when read.
struct MusicSnapshot {
    PlaybackSource source = PlaybackSource::system;
    QString trackID;
    QString title;
    QString artist;
    QString album;
    double duration = 0;
    double position = 0;
    bool isPlaying = false;
    bool shuffleEnabled = false;
    bool repeatEnabled = false;
    QString staticLyrics;
    // Unset is distinct from an empty text, unlike `staticLyrics`.
    std::optional<QString> composerCredits;
    std::optional<QUrl> artworkURL;

    // Filled in afterwards by a reader that knows more.
    std::optional<QByteArray> artworkData;
    std::optional<QString> sourceName;
    std::optional<QString> sourceBundleIdentifier;
    // Support is assumed, so a reader has to clear these two for a player that lacks the control.
    bool supportsShuffle = true;
    bool supportsRepeat = true;
    bool repeatOne = false;
};

} // namespace vt
