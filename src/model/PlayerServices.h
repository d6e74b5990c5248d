#pragma once

#include "artwork/AppArtworkSource.h"
#include "core/CancelToken.h"
#include "core/LyricsTimeline.h"
#include "core/MusicSnapshot.h"
#include "lyrics/SpicyLyricsResult.h"
#include "playback/MediaRemoteArtworkAdapter.h"
#include "playback/NativePlayerAutomation.h"
#include "playback/SystemMediaTransport.h"

#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace vt {

// Everything the player model asks of the rest of the engine. The live
// application binds these to the player bridges, the Spotify account, the
// resolvers and the lyrics and artwork services; tests bind fakes. Bind a
// coroutine through a plain function, or a lambda that only calls one with
// its arguments by value: a call may outlive the model that made it.
struct PlayerServices {
    using Player = NativePlayerAutomation::Player;
    using Command = SystemMediaTransport::Command;
    template <class T>
    using Async = std::function<QCoro::Task<T>()>;

    // Player readers. A direct read throws a UserError; the others give no
    // report when their player is absent.
    std::function<QCoro::Task<MusicSnapshot>(Player)> readDirect;
    Async<std::optional<MusicSnapshot>> readSpotifast;
    Async<std::optional<MusicSnapshot>> readKaset;
    Async<std::optional<MusicSnapshot>> readNowPlaying;
    // Whether a Now Playing report describes the same song as a player's own.
    std::function<bool(const MusicSnapshot& report, const MusicSnapshot& nowPlaying)> nowPlayingMatches;

    // Delivers a command to the report's player; throws a UserError.
    std::function<QCoro::Task<void>(Command, MusicSnapshot, std::optional<double>)> sendCommand;

    // The Spotify account's view of the live playback.
    std::function<std::optional<QString>(const MusicSnapshot&)> accountMatchingID;
    std::function<std::optional<QUrl>(const MusicSnapshot&)> accountMatchingArtworkURL;
    std::function<std::optional<QString>(const MusicSnapshot&)> accountMatchingArtists;
    // The cover address of a currently-playing reply that is recent enough
    // to trust for this song.
    std::function<std::optional<QUrl>(const MusicSnapshot&)> freshSpotifyArtworkURL;

    // Track resolvers.
    std::function<QCoro::Task<std::optional<QString>>(MusicSnapshot)> resolveSpotifastID;
    std::function<void(const MusicSnapshot&)> invalidateCatalog;
    // Throws a UserError when the catalog service fails.
    std::function<QCoro::Task<QStringList>(MusicSnapshot)> catalogCandidates;

    // Spicy Lyrics: the best synced lyrics among the candidates, either
    // through the public backend (no key) or directly with a key. Throws a
    // UserError.
    std::function<QCoro::Task<std::optional<SpicyLyricsResult>>(QStringList candidates, std::optional<QString> key,
                                                                CancelToken token)>
        spicyBestSync;
    // Blocking secure-store reads and writes; the model runs reads off the
    // main thread. save and remove throw a UserError.
    std::function<std::optional<QString>()> readSpicyKey;
    std::function<void(const QString&)> saveSpicyKey;
    std::function<void()> removeSpicyKey;

    // LRCLIB and the choice between its lyrics and Spicy Lyrics'.
    std::function<QCoro::Task<LyricsTimeline>(MusicSnapshot, CancelToken)> lrclibLoad;
    std::function<QCoro::Task<SpicyLyricsResult>(std::optional<SpicyLyricsResult> spicy,
                                                 std::function<QCoro::Task<LyricsTimeline>()> fallback,
                                                 CancelToken token)>
        chooseLyrics;

    // Starts the Spotify account's stored login and polling.
    std::function<void()> startAccount;

    // The installed application with a bundle identifier, as a file URL.
    std::function<std::optional<QUrl>(const QString& bundleIdentifier)> applicationURL;
    // The application the Now Playing artwork adapter last matched.
    std::function<std::optional<MediaRemoteArtworkAdapter::MatchedApplication>()> matchedApplication;

    // Artwork.
    std::function<QCoro::Task<std::optional<QImage>>(MusicSnapshot, AppArtworkSource, std::optional<QUrl>, CancelToken)>
        resolveArtwork;
};

} // namespace vt
