/*
 * Reads the players one after another and settles on one report. A single chosen player is read
 * directly, with Now Playing as its substitute; the automatic choice tries a chain of readers that
 * ends early once one is playing, then a shorter chain without direct reads. Every await may
 * outlast the owner, so it is tested after each one before another player is asked. Failures of
 * optional readers are logged and become absent reports; only a chosen player's UserError reaches
 * the outcome as text.
 */
#include "PlayerReadPass.h"

#include "core/Logging.h"
#include "core/UserError.h"
#include "platform/PlayerIdentity.h"
#include "playback/PlaybackRouting.h"

namespace vt::PlayerReadPass {

namespace {

using Reader = PlayerServices::Async<std::optional<MusicSnapshot>>;

// A reader that is missing or fails gives no report; the pass goes on.
QCoro::Task<std::optional<MusicSnapshot>> readOptional(Reader reader, const char* name)
{
    // An unbound reader is an empty std::function, and calling that would throw.
    if (!reader) {
        co_return std::nullopt;
    }
    try {
        std::optional<MusicSnapshot> report = co_await reader();
        co_return report;
    } catch (const std::exception& error) {
        qCDebug(vtModel).noquote() << "read pass:" << name << "failed:" << error.what();
        co_return std::nullopt;
    }
}

// A failing direct read is only an absent report here.
QCoro::Task<std::optional<MusicSnapshot>> readDirectOptional(const PlayerServices& services,
                                                             PlayerServices::Player player)
{
    if (!services.readDirect) {
        co_return std::nullopt;
    }
    try {
        MusicSnapshot report = co_await services.readDirect(player);
        // The direct reader returns a plain snapshot or throws; wrapping it lets the chain treat a
        // failure like a silent player.
        co_return report;
    } catch (const std::exception& error) {
        qCDebug(vtModel).noquote() << "read pass: the direct read failed:" << error.what();
        co_return std::nullopt;
    }
}

bool isPlayingReport(const std::optional<MusicSnapshot>& report)
{
    return report && report->isPlaying;
}

// The references point into the frame of read(), which stays alive because it awaits this chain.
QCoro::Task<std::optional<MusicSnapshot>> automaticChain(const PlayerServices& services,
                                                         const std::optional<MusicSnapshot>& previous,
                                                         const QPointer<const QObject>& owner)
{
    const auto spotifast = co_await readOptional(services.readSpotifast, "Spotifast");
    // A playing Spotifast wins outright and spares the remaining reads. A paused one is kept as a
    // candidate for the routing below.
    if (!owner || isPlayingReport(spotifast)) {
        co_return spotifast;
    }
    std::optional<MusicSnapshot> music;
    std::optional<MusicSnapshot> spotify;
    for (auto player : {PlayerServices::Player::music, PlayerServices::Player::spotify}) {
        std::optional<MusicSnapshot> read = co_await readDirectOptional(services, player);
        if (!owner) {
            co_return std::nullopt;
        }
        (player == PlayerServices::Player::music ? music : spotify) = read;
    }
    const auto kaset = co_await readOptional(services.readKaset, "Kaset");
    if (!owner) {
        co_return std::nullopt;
    }
    const auto selected = PlaybackRouting::select({spotifast, kaset, spotify, music}, previous);
    // Now Playing is asked only when none of the players' own reports is playing. The selection is
    // then repeated with it added, so a paused song can still win.
    if (isPlayingReport(selected)) {
        co_return selected;
    }
    const auto nowPlaying = co_await readOptional(services.readNowPlaying, "Now Playing");
    if (!owner) {
        co_return std::nullopt;
    }
    co_return PlaybackRouting::select({spotifast, kaset, spotify, music, nowPlaying}, previous);
}

QCoro::Task<std::optional<MusicSnapshot>> fallbackChain(const PlayerServices& services,
                                                        const std::optional<MusicSnapshot>& previous,
                                                        const QPointer<const QObject>& owner)
{
    const auto spotifast = co_await readOptional(services.readSpotifast, "Spotifast");
    // Same early exit as in automaticChain, but without direct reads, so this chain also serves
    // when direct integration is off.
    if (!owner || isPlayingReport(spotifast)) {
        co_return spotifast;
    }
    const auto nowPlaying = co_await readOptional(services.readNowPlaying, "Now Playing");
    if (!owner) {
        co_return std::nullopt;
    }
    const auto kaset = co_await readOptional(services.readKaset, "Kaset");
    if (!owner) {
        co_return std::nullopt;
    }
    co_return PlaybackRouting::select({spotifast, kaset, nowPlaying}, previous);
}

bool choosesOnePlayer(MusicProviderChoice provider)
{
    return provider == MusicProviderChoice::appleMusic || provider == MusicProviderChoice::spotify;
}

} // namespace

// Takes its arguments by value because the model that started the read may be gone before it ends.
// With direct integration off and a single player chosen, no reader is called and the outcome
// stays empty.
QCoro::Task<Outcome> read(PlayerServices services, Choice choice, QPointer<const QObject> owner)
{
    Outcome out;
    std::optional<MusicSnapshot>& report = out.report;
    const MusicProviderChoice provider = choice.provider;

    if (choice.enabled) {
        if (choosesOnePlayer(provider)) {
            const auto player = provider == MusicProviderChoice::appleMusic ? PlayerServices::Player::music
                                                                            : PlayerServices::Player::spotify;
            try {
                if (services.readDirect) {
                    report = co_await services.readDirect(player);
                }
            } catch (const UserError& failure) {
                qCWarning(vtModel).noquote() << "read pass: the chosen player cannot be read:" << failure.message();
                // The text stays set even if the fallback below finds a report; merge() uses it
                // only when there is none.
                out.error = QStringLiteral("Player access unavailable: ") + failure.message();
            } catch (const std::exception& error) {
                // Other failures set no text, so the model falls back to its general no-song
                // status.
                qCDebug(vtModel).noquote() << "read pass: the direct read failed:" << error.what();
            }
        } else if (provider == MusicProviderChoice::automatic) {
            report = co_await automaticChain(services, choice.previous, owner);
        }
        if (!owner) {
            co_return Outcome{};
        }
    }

    // The chosen player gave nothing directly, but the system session may still describe it. The
    // routing gets the provider so that it can judge whether the session fits the choice.
    if (!report && choice.enabled && choosesOnePlayer(provider)) {
        const auto nowPlaying = co_await readOptional(services.readNowPlaying, "Now Playing");
        if (!owner) {
            co_return Outcome{};
        }
        report = PlaybackRouting::selectedPlayerFallback(nowPlaying, provider);
    }

    // The automatic choice arrives here when its own chain found nothing, or directly when
    // integration is off; the system choice always comes this way.
    if (!report && (provider == MusicProviderChoice::automatic || provider == MusicProviderChoice::system)) {
        report = co_await fallbackChain(services, choice.previous, owner);
        if (!owner) {
            co_return Outcome{};
        }
    }

    // Spotify desktop cannot say repeat-one; the system session can.
    if (report && report->source == PlaybackSource::spotify
        && report->sourceBundleIdentifier != PlayerIdentity::spotifastMark) {
        const auto nowPlaying = co_await readOptional(services.readNowPlaying, "Now Playing");
        if (!owner) {
            co_return Outcome{};
        }
        // The session must come from Spotify itself, support repeat and describe the same song;
        // otherwise its repeat state could belong to something else.
        if (nowPlaying && nowPlaying->sourceBundleIdentifier == PlayerIdentity::spotify && nowPlaying->supportsRepeat
            && services.nowPlayingMatches && services.nowPlayingMatches(*report, *nowPlaying)) {
            // Both sides must agree: with repeat off in the player's report, the result is false
            // even if the session says repeat-one.
            report->repeatOne = report->repeatEnabled && nowPlaying->repeatOne;
        }
    }
    if (!report) {
        qCDebug(vtModel).noquote() << "read pass: no player reports a song";
    }
    co_return out;
}

} // namespace vt::PlayerReadPass
