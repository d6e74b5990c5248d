/*
 * Drives the Kaset player by building a short AppleScript, running it through osascript and, for
 * player info, parsing the JSON it prints. The public coroutines command and readSnapshot queue a
 * job on m_executor, and both jobs go through run, which finds the application, builds the script
 * and collects its output. A command reports only whether that run gave readable output, while
 * readSnapshot passes the text on to report. An absent player, a refused identifier, a failed
 * process or unusable JSON ends as false or an empty optional.
 */
#include "KasetBridge.h"

#include "core/ExecutorCall.h"
#include "core/JsonFields.h"
#include "core/Logging.h"
#include "platform/NowPlayingSession.h"
#include "platform/PlayerIdentity.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUrl>

namespace vt {

namespace {

// Admits ASCII letters, digits, dot, hyphen and underscore only. The identifier is pasted between
// double quotes in the script, where a quote would end the string early: a.b-1 passes, a"b does
// not, and neither does empty text.
bool isScriptSafe(const QString& identifier)
{
    if (identifier.isEmpty()) {
        return false;
    }
    for (const QChar c : identifier) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'.' || c == u'-' || c == u'_';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

} // namespace

QString KasetBridge::configuredBundleIdentifier()
{
    return PlayerIdentity::kaset;
}

KasetBridge::KasetBridge(Applications applications, ChildProcess& processes, QString osascriptPath)
    : m_applications(std::move(applications)), m_processes(processes), m_osascript(std::move(osascriptPath))
{
}

QString KasetBridge::verb(Command command)
{
    switch (command) {
    case Command::playerInfo:
        return QStringLiteral("get player info");
    case Command::playPause:
        return QStringLiteral("playpause");
    case Command::previousTrack:
        return QStringLiteral("previous track");
    case Command::nextTrack:
        return QStringLiteral("next track");
    case Command::toggleShuffle:
        return QStringLiteral("toggle shuffle");
    case Command::cycleRepeat:
        return QStringLiteral("cycle repeat");
    }
    // Every enumerator returns above, so only a value cast from outside the enumeration gets the
    // empty verb.
    return {};
}

std::optional<QString> KasetBridge::script(const QString& bundleIdentifier, Command command)
{
    if (!isScriptSafe(bundleIdentifier)) {
        return std::nullopt;
    }
    // For the identifier a.b and playPause the middle line reads: tell application id "a.b" to
    // playpause. The timeout block around it limits how long AppleScript waits for the player's
    // answer.
    return QStringLiteral("with timeout of 2 seconds\n tell application id \"") + bundleIdentifier
        + QStringLiteral("\" to ") + verb(command) + QStringLiteral("\nend timeout");
}

// Blocks until osascript ends, so it belongs on m_executor. With an identifier only an exact
// bundle match counts; without one the first application named kaset or kasetplus, in any letter
// case, is taken.
std::optional<KasetBridge::RunResult> KasetBridge::run(Command command, const std::optional<QString>& bundleIdentifier)
{
    // Calling an empty std::function would throw, so a missing lister counts as no running
    // applications. The vector must stay alive to the end of the method, because found points into
    // it.
    const std::vector<Application> applications = m_applications ? m_applications() : std::vector<Application>{};
    const Application* found = nullptr;
    for (const Application& application : applications) {
        if (bundleIdentifier) {
            if (application.bundleIdentifier == *bundleIdentifier) {
                found = &application;
                break;
            }
            // A given identifier that does not match must not fall through to the name test, or a
            // command could reach another copy of the player.
            continue;
        }
        const QString name = application.localizedName.toLower();
        if (name == QLatin1StringView("kaset") || name == QLatin1StringView("kasetplus")) {
            found = &application;
            break;
        }
    }
    if (!found) {
        return std::nullopt;
    }
    const auto source = script(found->bundleIdentifier, command);
    if (!source) {
        return std::nullopt;
    }
    const auto output = m_processes.run(m_osascript, {QStringLiteral("-e"), *source}, {timeout, outputLimit});
    if (!output) {
        return std::nullopt;
    }
    // The decoder replaces malformed bytes rather than failing, so hasError has to be asked
    // afterwards to turn such output away.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(*output);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    const QString name = found->localizedName.isEmpty() ? QStringLiteral("Kaset") : found->localizedName;
    return RunResult{std::move(text), name, found->bundleIdentifier};
}

QCoro::Task<bool> KasetBridge::command(Command command, QString bundleIdentifier)
{
    auto job = [this, command, bundleIdentifier] { return run(command, bundleIdentifier).has_value(); };
    co_return co_await callOn(m_executor, job);
}

// Passes no identifier, so the player is found by name; the snapshot then carries the bundle
// identifier that was found, which is the kind of value command expects.
QCoro::Task<std::optional<MusicSnapshot>> KasetBridge::readSnapshot()
{
    auto job = [this]() -> std::optional<MusicSnapshot> {
        const auto result = run(Command::playerInfo, std::nullopt);
        if (!result) {
            return std::nullopt;
        }
        return report(result->output.toUtf8(), result->applicationName, result->bundleIdentifier);
    };
    co_return co_await callOn(m_executor, job);
}

// Needs a JSON object with a currentTrack object and a non-empty track name. Other absent fields
// get defaults, such as "Unknown artist" or a length of 0, and do not cost the report.
std::optional<MusicSnapshot> KasetBridge::report(const QByteArray& json, const QString& applicationName,
                                                 const QString& bundleIdentifier)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    JsonFields info(object);
    const auto isPlaying = info.boolean("isPlaying");
    const auto isPaused = info.boolean("isPaused");
    const auto position = info.number("position");
    const auto duration = info.number("duration");
    const auto shuffling = info.boolean("shuffling");
    const auto repeating = info.text("repeating");
    const auto trackObject = info.object("currentTrack");
    if (!info.usable() || !trackObject) {
        qCDebug(vtPlayback).noquote() << "Kaset: its player info is unreadable";
        return std::nullopt;
    }
    JsonFields track(*trackObject);
    const auto name = track.text("name");
    const auto artist = track.text("artist");
    const auto album = track.text("album");
    const auto trackDuration = track.number("duration");
    const auto videoId = track.text("videoId");
    const auto artworkURL = track.text("artworkURL");
    if (!track.usable() || !name || name->isEmpty()) {
        qCDebug(vtPlayback).noquote() << "Kaset: its current track is unreadable";
        return std::nullopt;
    }

    // The player's own duration wins when it is above 0, else the track's is used. With a duration
    // of 0, a track duration of 200 and a position of 230, length becomes 200 and the position is
    // cut to 200. If neither gives a length, the position is only kept from going below 0.
    double length = duration && *duration > 0 ? *duration : trackDuration.value_or(0);
    length = std::max(0.0, length);
    double at = std::max(0.0, position.value_or(0));
    if (length > 0) {
        at = std::min(at, length);
    }

    MusicSnapshot report;
    report.source = PlaybackSource::system;
    // The bundle prefix keeps tracks of different players apart; the name stands in when there is
    // no videoId, so two songs of the same name then share an identifier.
    report.trackID = bundleIdentifier + u':' + videoId.value_or(*name);
    report.title = *name;
    report.artist = artist.value_or(QStringLiteral("Unknown artist"));
    report.album = album.value_or(QString());
    report.duration = length;
    report.position = at;
    // Paused wins if the reply sets both flags.
    report.isPlaying = isPlaying.value_or(false) && !isPaused.value_or(false);
    report.shuffleEnabled = shuffling.value_or(false);
    report.repeatEnabled = repeating == QStringLiteral("all") || repeating == QStringLiteral("one");
    if (artworkURL) {
        // An address that fails strict parsing just leaves the cover out.
        const QUrl url(*artworkURL, QUrl::StrictMode);
        if (url.isValid() && !url.isEmpty()) {
            report.artworkURL = url;
        }
    }
    report.sourceName = applicationName;
    report.sourceBundleIdentifier = bundleIdentifier;
    // Support follows from the field being present, whatever its value: a repeating text of "off"
    // gives supported but not enabled.
    report.supportsShuffle = shuffling.has_value();
    report.supportsRepeat = repeating.has_value();
    report.repeatOne = repeating == QStringLiteral("one");
    return report;
}

} // namespace vt
