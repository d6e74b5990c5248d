/*
 * Reads and controls Spotify and Music through Apple Events. The public coroutines put a blocking
 * method whose name ends in Now on m_executor and await it, so the caller's thread does not wait
 * for a player. Snapshots, commands and artwork check the permission first, and a refusal ends the
 * job with an AutomationError. snapshotNow then gathers properties one by one under a shared time
 * budget, commandNow sends an event or sets a property, and musicArtworkNow fetches a cover. Reads
 * go through replaceable functions, while sends and sets use the transport directly.
 */
#include "NativePlayerAutomation.h"

#include "AutomationError.h"

#include "core/ExecutorCall.h"
#include "core/Logging.h"
#include "core/PlatformWording.h"
#include "platform/PlayerIdentity.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// The four-character codes that differ between the two players. Codes that both understand, such
// as pnam, are written where they are used.
struct PlayerCodes {
    const char16_t* suite;
    const char16_t* previousEvent;
    const char16_t* trackIdentifier;
    const char16_t* shuffle;
    const char16_t* repeat;
};

PlayerCodes codes(NativePlayerAutomation::Player player)
{
    switch (player) {
    case NativePlayerAutomation::Player::spotify:
        // A code is exactly four characters long, so the two trailing spaces of "ID  " are part of
        // it.
        return {u"spfy", u"Prev", u"ID  ", u"pShu", u"pRep"};
    case NativePlayerAutomation::Player::music:
        return {u"hook", u"Back", u"pPIS", u"pShE", u"pRpt"};
    }
    return {};
}

const QString currentTrack = QStringLiteral("pTrk");
constexpr FourCharCode stateStopped = fourCharCode("kPSS");
constexpr FourCharCode statePlaying = fourCharCode("kPSP");
constexpr FourCharCode repeatOff = fourCharCode("kRpO");
constexpr FourCharCode repeatAll = fourCharCode("kAll");
constexpr FourCharCode repeatOneCode = fourCharCode("kRp1");
// Spotify reports some durations in milliseconds; no song lasts ten hours.
constexpr double spotifyMillisecondThreshold = 36000;

// Accepts only an absolute address that parses strictly. Empty text, malformed text or a bare name
// such as cover.jpg gives none.
std::optional<QUrl> artworkURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.isRelative()) {
        return std::nullopt;
    }
    return url;
}

} // namespace

// An empty function argument selects the default for that reader alone, so a caller can replace
// one and keep the others. The defaults capture the transport by reference, which therefore has to
// outlive this object.
NativePlayerAutomation::NativePlayerAutomation(AppleEventTransport& transport, Clock& clock, ReadValue readValue,
                                               Permission permission, ReadArtwork readArtwork)
    : m_transport(transport), m_clock(clock), m_readValue(std::move(readValue)), m_permission(std::move(permission)),
      m_readArtwork(std::move(readArtwork))
{
    if (!m_readValue) {
        m_readValue = [&transport](const QString& bundle, const QString& code, const std::optional<QString>& container,
                                   double timeout) {
            return AppleEventConnection::read(transport, bundle, code, container, timeout);
        };
    }
    if (!m_permission) {
        m_permission = [&transport](const QString& bundle, bool ask) {
            return AppleEventConnection::permission(transport, bundle, ask);
        };
    }
    if (!m_readArtwork) {
        m_readArtwork = [&transport](const QString& bundle) {
            return AppleEventConnection::artwork(transport, bundle);
        };
    }
}

NativePlayerAutomation& NativePlayerAutomation::shared()
{
    static NativePlayerAutomation automation(AppleEventTransport::system(), Clock::system());
    return automation;
}

QString NativePlayerAutomation::bundleIdentifier(Player player)
{
    return player == Player::spotify ? PlayerIdentity::spotify : PlayerIdentity::music;
}

QString NativePlayerAutomation::displayName(Player player)
{
    return player == Player::spotify ? QStringLiteral("Spotify") : QStringLiteral("Music");
}

PlaybackSource NativePlayerAutomation::source(Player player)
{
    return player == Player::spotify ? PlaybackSource::spotify : PlaybackSource::appleMusic;
}

// Turns a permission status into the sentence to show. The wording matters beyond display:
// DirectPlayerSnapshot::read searches the failure text for a PlatformWording mark to decide on its
// script fallback, so a changed sentence can change which read is used.
QString NativePlayerAutomation::permissionMessage(Player player, std::int32_t status)
{
    const QString name = displayName(player);
    switch (status) {
    case -1744:
    case -1743:
        return PlatformWording::permissionRefused().arg(name).arg(status);
    case -1712:
        return PlatformWording::permissionTimedOut().arg(name).arg(status);
    case -600:
    case -609:
        return PlatformWording::playerConnectionUnavailable(name, status);
    default:
        return QStringLiteral("Could not communicate with %1 (%2). Reopen the player or choose Automatic.")
            .arg(name)
            .arg(status);
    }
}

// The token is checked when the job starts, so a request cancelled while it waited in the queue
// never reaches the permission call.
QCoro::Task<void> NativePlayerAutomation::requirePermission(Player player, bool ask, CancelToken token)
{
    auto job = [this, player, ask, token] {
        token.throwIfCancelled();
        requirePermissionNow(player, ask);
    };
    co_await callOn(m_executor, job);
}

QCoro::Task<MusicSnapshot> NativePlayerAutomation::snapshot(Player player, CancelToken token)
{
    auto job = [this, player, token] { return snapshotNow(player, token); };
    co_return co_await callOn(m_executor, job);
}

// After the check at the start the token is not consulted again, so a command that has begun is
// not dropped between the read and the write of a shuffle or repeat change.
QCoro::Task<void> NativePlayerAutomation::command(SystemMediaTransport::Command command, Player player,
                                                  std::optional<double> position, CancelToken token)
{
    auto job = [this, command, player, position, token] {
        token.throwIfCancelled();
        requirePermissionNow(player, false);
        commandNow(command, player, position);
    };
    co_await callOn(m_executor, job);
}

QCoro::Task<std::optional<QByteArray>> NativePlayerAutomation::musicArtwork(QString trackID, CancelToken token)
{
    auto job = [this, trackID, token] { return musicArtworkNow(trackID, token); };
    co_return co_await callOn(m_executor, job);
}

// Status 0 lets the caller go on. Any other becomes an AutomationError with code 1, not with the
// status as its code; the number is only passed to the message.
void NativePlayerAutomation::requirePermissionNow(Player player, bool ask)
{
    const std::int32_t status = m_permission(bundleIdentifier(player), ask);
    if (status != 0) {
        throw AutomationError(AutomationError::readyMessage, permissionMessage(player, status));
    }
}

// Runs on the executor and blocks for each event. State, title, identifier, artist, album,
// duration and position are required and read first, so they have first call on the budget;
// shuffle, repeat and the player's own extras use what remains and may be absent.
MusicSnapshot NativePlayerAutomation::snapshotNow(Player player, const CancelToken& token)
{
    token.throwIfCancelled();
    requirePermissionNow(player, false);

    const QString bundle = bundleIdentifier(player);
    const QString name = displayName(player);
    const PlayerCodes playerCodes = codes(player);
    // Set after the permission check, so time spent there is not taken from the reads.
    const double deadline = m_clock.now() + snapshotBudget;

    // The timeout of the next read, or none once the budget is spent.
    auto nextTimeout = [&]() -> std::optional<double> {
        token.throwIfCancelled();
        const double remaining = deadline - m_clock.now();
        if (remaining <= 0) {
            return std::nullopt;
        }
        // The shorter limit wins: with 0.4 left and an eventTimeout of 1, the read gets 0.4. A
        // slow player thus cannot stretch the last read by a full event timeout.
        return std::min(remaining, AppleEventConnection::eventTimeout);
    };
    auto required = [&](const QString& code, const std::optional<QString>& container) {
        // A spent budget fails the whole snapshot here, while optional below answers the same case
        // with an absent value.
        const auto timeout = nextTimeout();
        if (!timeout) {
            throw AutomationError(AutomationError::readyMessage,
                                  name + QStringLiteral(" did not respond in time. Try again."));
        }
        return m_readValue(bundle, code, container, *timeout);
    };
    auto optional = [&](const QString& code, const std::optional<QString>& container) -> std::optional<Value> {
        try {
            const auto timeout = nextTimeout();
            if (!timeout) {
                return std::nullopt;
            }
            return m_readValue(bundle, code, container, *timeout);
        } catch (const std::exception& error) {
            // Extras never fail the report.
            qCDebug(vtPlayback).noquote() << "player extra" << code << "unreadable:" << error.what();
            return std::nullopt;
        } catch (...) {
            // Catches what does not derive from std::exception and so has no what() to log.
            return std::nullopt;
        }
    };
    const QString noTrack = name + QStringLiteral(" has no current track.");

    const Value state = required(QStringLiteral("pPlS"), std::nullopt);
    // A stopped player costs one event and no track reads. Any other state goes on, and only kPSP
    // is later reported as playing.
    if (state.code == stateStopped) {
        throw AutomationError(AutomationError::readyMessage, noTrack);
    }
    const Value title = required(QStringLiteral("pnam"), currentTrack);
    // An empty title is treated as no track. The identifier may then fall back to the title below
    // and still never be empty.
    if (title.text.isEmpty()) {
        throw AutomationError(AutomationError::readyMessage, noTrack);
    }
    const Value identifier = required(QString::fromUtf16(playerCodes.trackIdentifier), currentTrack);
    const Value artist = required(QStringLiteral("pArt"), currentTrack);
    const Value album = required(QStringLiteral("pAlb"), currentTrack);
    const Value duration = required(QStringLiteral("pDur"), currentTrack);
    const Value position = required(QStringLiteral("pPos"), std::nullopt);

    const auto shuffle = optional(QString::fromUtf16(playerCodes.shuffle), std::nullopt);
    const auto repeat = optional(QString::fromUtf16(playerCodes.repeat), std::nullopt);
    std::optional<Value> artwork;
    std::optional<Value> lyrics;
    std::optional<Value> composer;
    // Only the extras that fit the player are asked for, as each further read draws on the same
    // budget.
    if (player == Player::spotify) {
        artwork = optional(QStringLiteral("aUrl"), currentTrack);
    } else {
        lyrics = optional(QStringLiteral("pLyr"), currentTrack);
        composer = optional(QStringLiteral("pCmp"), currentTrack);
    }

    MusicSnapshot report;
    report.source = source(player);
    report.title = title.text;
    report.trackID = identifier.text.isEmpty() ? title.text : identifier.text;
    report.artist = artist.text.isEmpty() ? QStringLiteral("Unknown artist") : artist.text;
    report.album = album.text;
    report.duration = duration.number;
    // A Spotify value of 215000 is over 36000 and becomes 215 seconds, while 215 is left as it is.
    // Music durations are not touched.
    if (player == Player::spotify && report.duration > spotifyMillisecondThreshold) {
        report.duration /= 1000;
    }
    report.position = position.number;
    report.isPlaying = state.code == statePlaying;
    // Support means that the read succeeded. If it failed or the budget ran out, shuffle is
    // reported as unsupported rather than merely off; repeat follows the same rule.
    report.supportsShuffle = shuffle.has_value();
    report.shuffleEnabled = shuffle && shuffle->boolean;
    report.supportsRepeat = repeat.has_value();
    if (player == Player::spotify) {
        report.repeatEnabled = repeat && repeat->boolean;
        report.repeatOne = false;
        if (artwork) {
            report.artworkURL = artworkURL(artwork->text);
        }
    } else {
        // Any code other than kRpO counts as enabled, so kAll and kRp1 both do, and kRp1 sets
        // repeatOne as well.
        report.repeatEnabled = repeat && repeat->code != repeatOff;
        report.repeatOne = repeat && repeat->code == repeatOneCode;
        report.staticLyrics = lyrics ? lyrics->text : QString();
        if (composer) {
            report.composerCredits = composer->text;
        }
    }
    return report;
}

// Expects the permission to have been checked already, as command does just before. Play, next and
// previous are events in the player's own suite; shuffle, repeat and seek set a property instead.
void NativePlayerAutomation::commandNow(SystemMediaTransport::Command command, Player player,
                                        std::optional<double> position)
{
    using Command = SystemMediaTransport::Command;
    const QString bundle = bundleIdentifier(player);
    const PlayerCodes playerCodes = codes(player);
    const QString suite = QString::fromUtf16(playerCodes.suite);
    switch (command) {
    case Command::togglePlayback:
        AppleEventConnection::send(m_transport, bundle, suite, u"PlPs");
        return;
    case Command::next:
        AppleEventConnection::send(m_transport, bundle, suite, u"Next");
        return;
    case Command::previous:
        AppleEventConnection::send(m_transport, bundle, suite, QString::fromUtf16(playerCodes.previousEvent));
        return;
    case Command::advanceShuffle: {
        const QString code = QString::fromUtf16(playerCodes.shuffle);
        // The new value is the opposite of what the player answers now, so the read has to succeed
        // before anything is set; if it throws, the player's setting stays as it was.
        const Value current = m_readValue(bundle, code, std::nullopt, AppleEventConnection::eventTimeout);
        AppleEventConnection::set(m_transport, bundle, code, AppleEventDescriptor::boolean(!current.boolean));
        return;
    }
    case Command::advanceRepeat: {
        const QString code = QString::fromUtf16(playerCodes.repeat);
        const Value current = m_readValue(bundle, code, std::nullopt, AppleEventConnection::eventTimeout);
        // Spotify's repeat is a plain on or off value, while Music's is an enumeration with three
        // steps.
        if (player == Player::spotify) {
            AppleEventConnection::set(m_transport, bundle, code, AppleEventDescriptor::boolean(!current.boolean));
            return;
        }
        // off → all → one → off
        const FourCharCode next = current.code == repeatOff ? repeatAll
            : current.code == repeatAll                     ? repeatOneCode
                                                            : repeatOff;
        AppleEventConnection::set(m_transport, bundle, code, AppleEventDescriptor::enumeration(next));
        return;
    }
    case Command::seek:
        // A missing, infinite, NaN or negative position is refused with an error before any event
        // is sent; 0 is valid and seeks to the start.
        if (!position || !std::isfinite(*position) || *position < 0) {
            throw AutomationError(AutomationError::readyMessage, QStringLiteral("Invalid seek position."));
        }
        AppleEventConnection::set(m_transport, bundle, u"pPos", AppleEventDescriptor::number(*position));
        return;
    }
}

// Returns the cover only if Music reports trackID as its current pPIS identifier both before and
// after the artwork read. The first check saves the transfer when the track has already changed;
// the second keeps the next song's cover from being returned for this one.
std::optional<QByteArray> NativePlayerAutomation::musicArtworkNow(const QString& trackID, const CancelToken& token)
{
    token.throwIfCancelled();
    requirePermissionNow(Player::music, false);
    // Without an identifier there is nothing to compare with the player, and an empty answer from
    // it would otherwise count as a match.
    if (trackID.isEmpty()) {
        return std::nullopt;
    }
    const QString bundle = bundleIdentifier(Player::music);
    auto currentIdentifier = [&] {
        return m_readValue(bundle, QStringLiteral("pPIS"), currentTrack, AppleEventConnection::eventTimeout).text;
    };
    if (currentIdentifier() != trackID) {
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = m_readArtwork(bundle);
    // The artwork read may take a while, so cancellation is checked again before the result is
    // used.
    token.throwIfCancelled();
    // A cover of exactly artworkByteLimit bytes is kept; a larger one is treated like a missing
    // one.
    if (!bytes || bytes->size() > artworkByteLimit) {
        return std::nullopt;
    }
    // The player may have moved on while the artwork was read.
    if (currentIdentifier() != trackID) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace vt
