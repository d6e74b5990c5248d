/*
 * Turns whatever the system reports as playing into a MusicSnapshot, by two routes that end in the
 * same fields. readSnapshotNow decides between them: a session item goes through
 * readNativeSnapshot and nativeReport, and if that yields nothing, the output of an osascript run
 * goes through readHelperSnapshot and helperReport. The public coroutines run it on m_executor,
 * which matters because the helper's last sample and its date are kept between calls without a
 * lock. Both routes share the small functions at the top for position, modes and fallback track
 * identity.
 */
#include "SystemMediaBridge.h"

#include "MediaRemoteServices.h"

#include "core/ExecutorCall.h"
#include "core/JsonFields.h"
#include "core/Logging.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace vt {

namespace {

const QString unknownArtist = QStringLiteral("Unknown artist");

double finiteOrZero(std::optional<double> value)
{
    return value && std::isfinite(*value) ? *value : 0;
}

// Moves a sample taken `age` seconds ago on to the present. With elapsed 30, rate 1.5 and age 4
// the position is 36, or 35 if the duration is 35. A duration of 0 means unknown and sets no upper
// limit.
double positionFor(double elapsed, double rate, double age, double duration)
{
    double position = rate > 0 ? elapsed + rate * age : elapsed;
    // NaN passes every comparison as false, so it needs the explicit finite test; infinity also
    // becomes 0 here, before the duration could cap it.
    if (position < 0 || !std::isfinite(position)) {
        position = 0;
    }
    if (duration > 0 && position > duration) {
        position = duration;
    }
    return position;
}

// A missing mode means the player does not support it, while a present 0 means supported but off.
// A repeat of 1 sets both repeatEnabled and repeatOne; any other nonzero value sets only
// repeatEnabled.
void applyModes(MusicSnapshot& report, std::optional<qint64> shuffle, std::optional<qint64> repeat)
{
    report.shuffleEnabled = shuffle && *shuffle != 0;
    report.repeatEnabled = repeat && *repeat != 0;
    report.supportsShuffle = shuffle.has_value();
    report.supportsRepeat = repeat.has_value();
    report.repeatOne = repeat && *repeat == 1;
}

// Stands in for a content identifier in the track ID, so two songs with the same three texts count
// as one track.
QString composite(const QString& title, const QString& artist, const QString& album)
{
    return title + u'|' + artist + u'|' + album;
}

} // namespace

// The session, clock and process runner are held by reference and must outlive the bridge.
SystemMediaBridge::SystemMediaBridge(NowPlayingSession& session, Clock& clock, ChildProcess& processes,
                                     QString osascriptPath)
    : m_session(session), m_clock(clock), m_processes(processes), m_osascript(std::move(osascriptPath))
{
}

QCoro::Task<std::optional<MusicSnapshot>> SystemMediaBridge::readSnapshot()
{
    auto job = [this] { return readSnapshotNow(); };
    co_return co_await callOn(m_executor, job);
}

QCoro::Task<std::optional<SystemMediaBridge::ArtworkRead>> SystemMediaBridge::readForArtwork()
{
    auto job = [this]() -> std::optional<ArtworkRead> {
        std::optional<QUrl> address;
        // The address stays empty when the report comes from the helper, since only the native
        // read fills it in.
        auto report = readSnapshotNow(&address);
        if (!report) {
            return std::nullopt;
        }
        return ArtworkRead{std::move(*report), std::move(address)};
    };
    co_return co_await callOn(m_executor, job);
}

std::optional<MusicSnapshot> SystemMediaBridge::readSnapshotNow(std::optional<QUrl>* artworkAddress)
{
    if (auto native = readNativeSnapshot(artworkAddress)) {
        return native;
    }
    const double now = m_clock.now();
    const double elapsed = m_helperSampleDate ? now - *m_helperSampleDate : helperInterval;
    // The first call always runs the helper, having no earlier date to measure from.
    if (!m_helperSampleDate || elapsed >= helperInterval) {
        m_helperSample = readHelperSnapshot();
        // The clock is read again because the run blocks, for up to helperTimeout. A run from 10.0
        // to 12.5 is dated 12.5, so the next is due at 13.5; dated 10.0, it would be due at once.
        m_helperSampleDate = m_clock.now();
        return m_helperSample;
    }
    // A failed run is remembered too, so a helper that gives nothing is not started again before
    // the interval has passed.
    if (!m_helperSample) {
        return std::nullopt;
    }
    if (m_helperSample->isPlaying) {
        // Works on a copy and leaves the stored sample alone, because `elapsed` counts from the
        // helper's run each time. A sample at 40 gives 40.4 after 0.4 seconds and 40.8 after 0.8;
        // storing the result would add the time twice.
        return advancing(*m_helperSample, elapsed);
    }
    return m_helperSample;
}

MusicSnapshot SystemMediaBridge::advancing(MusicSnapshot report, double seconds)
{
    const double moved = report.position + seconds;
    report.position = report.duration > 0 && moved >= report.duration ? report.duration : moved;
    return report;
}

std::optional<MusicSnapshot> SystemMediaBridge::readNativeSnapshot(std::optional<QUrl>* artworkAddress)
{
    const auto item = m_session.nowPlayingItem();
    if (!item) {
        return std::nullopt;
    }
    double age = 0;
    if (item->info.timestamp && std::isfinite(*item->info.timestamp)) {
        // The session's timestamp is measured against the monotonic clock, unlike the helper's,
        // which is wall time. One that lies ahead counts as age 0.
        age = std::max(0.0, m_clock.now() - *item->info.timestamp);
    }
    auto report = nativeReport(*item, age);
    if (report && artworkAddress) {
        *artworkAddress = item->info.artworkAddress;
    }
    return report;
}

std::optional<MusicSnapshot> SystemMediaBridge::nativeReport(const NowPlayingItem& item, double age)
{
    const NowPlayingInfo& info = item.info;
    // A blank title rejects the item, which sends readSnapshotNow on to the helper.
    if (!info.title || info.title->trimmed().isEmpty()) {
        return std::nullopt;
    }
    const QString sourceName = item.player.displayName.value_or(QStringLiteral("Music player"));
    const QString identity = item.player.bundleIdentifier.value_or(sourceName);
    const double duration = std::max(0.0, finiteOrZero(info.duration));
    const double rate = finiteOrZero(info.playbackRate);
    const double elapsed = finiteOrZero(info.elapsedTime);

    MusicSnapshot report;
    report.source = PlaybackSource::system;
    report.title = *info.title;
    report.artist = info.artist.value_or(unknownArtist);
    report.album = info.album.value_or(QString());
    // The player's identity comes first so that equal identifiers from two players stay apart.
    // With only the title "Song" known, the ID is "Music player:Song|Unknown artist|".
    report.trackID =
        identity + u':' + info.contentItemIdentifier.value_or(composite(report.title, report.artist, report.album));
    report.duration = duration;
    report.position = positionFor(elapsed, rate, std::max(0.0, age), duration);
    report.isPlaying = rate > 0;
    report.composerCredits = info.composer;
    report.artworkData = info.artworkData;
    report.sourceName = sourceName;
    report.sourceBundleIdentifier = identity;
    applyModes(report, info.shuffleMode, info.repeatMode);
    return report;
}

std::optional<MusicSnapshot> SystemMediaBridge::readHelperSnapshot()
{
    const auto output = m_processes.run(m_osascript, helperArguments(), {helperTimeout, helperOutputLimit});
    if (!output) {
        return std::nullopt;
    }
    // The wall clock is read after the helper has finished, so the sample's age includes the time
    // the run took. Milliseconds become seconds to match the script's timestamp.
    return helperReport(*output, double(m_clock.wallNow().toMSecsSinceEpoch()) / 1000.0);
}

std::optional<MusicSnapshot> SystemMediaBridge::helperReport(const QByteArray& json, double wallNow)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    JsonFields fields(object);
    const auto title = fields.text("title");
    const auto artist = fields.text("artist");
    const auto album = fields.text("album");
    const auto bundle = fields.text("bundle");
    const auto player = fields.text("player");
    const auto identityField = fields.text("identity");
    const auto durationField = fields.number("duration");
    const auto elapsedField = fields.number("elapsed");
    const auto rateField = fields.number("rate");
    const auto timestamp = fields.number("timestamp");
    const auto shuffle = fields.integer("shuffle");
    const auto repeatMode = fields.integer("repeatMode");
    const auto artwork = fields.text("artwork");
    // The script's bare {} for no item ends here, as it has no title.
    if (!fields.usable() || !title || title->isEmpty()) {
        qCDebug(vtPlayback).noquote() << "Now Playing helper: no usable song in its reply";
        return std::nullopt;
    }
    const double duration = durationField && *durationField >= 0 ? *durationField : 0;
    const double rate = rateField.value_or(0);
    const double age = timestamp ? std::max(0.0, wallNow - *timestamp) : 0;
    // Falls back from bundle identifier to player name to a fixed word, so the track ID always has
    // a prefix.
    const QString identity = bundle ? *bundle : player ? *player : QStringLiteral("system");

    MusicSnapshot report;
    report.source = PlaybackSource::system;
    report.title = *title;
    report.artist = artist.value_or(unknownArtist);
    report.album = album.value_or(QString());
    report.trackID = identity + u':' + identityField.value_or(composite(report.title, report.artist, report.album));
    report.duration = duration;
    report.position = positionFor(elapsedField.value_or(0), rate, age, duration);
    report.isPlaying = rate > 0;
    if (artwork) {
        report.artworkData = MediaRemoteServices::decodeArtwork(*artwork);
    }
    report.sourceName = player;
    report.sourceBundleIdentifier = identity;
    applyModes(report, shuffle, repeatMode);
    return report;
}

QStringList SystemMediaBridge::helperArguments()
{
    // The script travels as an argument, so no file is written for it.
    return {QStringLiteral("-l"), QStringLiteral("JavaScript"), QStringLiteral("-e"), helperScript()};
}

QString SystemMediaBridge::helperScript()
{
    // The keys of `result` must match the names helperReport reads. Timestamp and artwork bypass
    // `field` because JSON needs the date as a number and the image bytes as base64 text. The
    // closing `result;` is the script's value, which osascript prints as its output.
    return QStringLiteral(R"JXA(ObjC.import('AppKit');
$.NSBundle.bundleWithPath('/System/Library/PrivateFrameworks/MediaRemote.framework').load;
const request = $.NSClassFromString('MRNowPlayingRequest');
const item = request.localNowPlayingItem;
let result = '{}';
if (item && !item.isNil()) {
    const info = item.nowPlayingInfo;
    const field = (name) => {
        const value = info.objectForKey('kMRMediaRemoteNowPlayingInfo' + name);
        return value && !value.isNil() ? ObjC.unwrap(value) : null;
    };
    const path = request.localNowPlayingPlayerPath;
    const client = path && !path.isNil() ? path.client : null;
    const clientText = (name) => {
        if (!client || client.isNil()) return null;
        const value = client[name];
        return value && !value.isNil() ? ObjC.unwrap(value) : null;
    };
    const date = info.objectForKey('kMRMediaRemoteNowPlayingInfoTimestamp');
    const art = info.objectForKey('kMRMediaRemoteNowPlayingInfoArtworkData');
    result = JSON.stringify({
        title: field('Title'),
        artist: field('Artist'),
        album: field('Album'),
        bundle: clientText('bundleIdentifier'),
        player: clientText('displayName'),
        identity: field('ContentItemIdentifier'),
        duration: field('Duration'),
        elapsed: field('ElapsedTime'),
        rate: field('PlaybackRate'),
        timestamp: date && !date.isNil() ? Number(date.timeIntervalSince1970) : null,
        shuffle: field('ShuffleMode'),
        repeatMode: field('RepeatMode'),
        artwork: art && !art.isNil() ? ObjC.unwrap(art.base64EncodedStringWithOptions(0)) : null
    });
}
result;)JXA");
}

} // namespace vt
