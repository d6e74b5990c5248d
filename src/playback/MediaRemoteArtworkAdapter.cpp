/*
 * Gets cover bytes by running a perl script with a framework path and the word get, then parsing
 * the JSON it prints. load awaits that process on the adapter's executor, hands the output to
 * Payload::decode and compares the payload with the requested report through Payload::artwork.
 * Missing resources, cancellation, empty output or a mismatch give no cover. A match from a named
 * application is also stored in matched, which all adapters share and matchedApplication returns.
 */
#include "MediaRemoteArtworkAdapter.h"

#include "MediaRemoteServices.h"

#include "core/ExecutorCall.h"
#include "core/JsonFields.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace vt {

namespace {

// The report whose cover the adapter last delivered; main thread only.
std::optional<MediaRemoteArtworkAdapter::MatchedApplication> matched;

} // namespace

std::optional<MediaRemoteArtworkAdapter::Payload> MediaRemoteArtworkAdapter::Payload::decode(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    JsonFields fields(document.object());
    Payload payload;
    payload.title = fields.text("title");
    payload.artist = fields.text("artist");
    payload.bundleIdentifier = fields.text("bundleIdentifier");
    payload.parentApplicationBundleIdentifier = fields.text("parentApplicationBundleIdentifier");
    payload.artworkData = fields.text("artworkData");
    if (!fields.usable()) {
        return std::nullopt;
    }
    return payload;
}

std::optional<QByteArray> MediaRemoteArtworkAdapter::Payload::artwork(const MusicSnapshot& report) const
{
    // A missing title never matches, while a missing artist is compared as an empty one.
    if (!title || *title != report.title || artist.value_or(QString()) != report.artist) {
        return std::nullopt;
    }
    // Either identifier may match, since playback can belong to a helper of the application in the
    // report. An absent identifier equals no text; a report without a source bundle skips this
    // test.
    if (report.sourceBundleIdentifier && *report.sourceBundleIdentifier != bundleIdentifier
        && *report.sourceBundleIdentifier != parentApplicationBundleIdentifier) {
        return std::nullopt;
    }
    if (!artworkData) {
        return std::nullopt;
    }
    return MediaRemoteServices::decodeArtwork(*artworkData);
}

MediaRemoteArtworkAdapter::MediaRemoteArtworkAdapter(QString resourceDirectory, ChildProcess& processes,
                                                     QString perlPath)
    : m_resources(std::move(resourceDirectory)), m_processes(processes), m_perl(std::move(perlPath))
{
}

std::optional<MediaRemoteArtworkAdapter::MatchedApplication> MediaRemoteArtworkAdapter::matchedApplication()
{
    return matched;
}

QCoro::Task<std::optional<QByteArray>> MediaRemoteArtworkAdapter::load(MusicSnapshot report, CancelToken token)
{
    const QDir resources(m_resources);
    const QString script = resources.filePath(QStringLiteral("mediaremote-adapter.pl"));
    const QString framework = resources.filePath(QStringLiteral("MediaRemoteAdapter.framework"));
    // An empty directory is refused by itself, because QDir would take it as the working directory
    // and look for the script there.
    if (m_resources.isEmpty() || !QFileInfo::exists(script) || !QFileInfo::exists(framework)) {
        co_return std::nullopt;
    }
    // The job holds copies and a pointer to the process runner, so it does not touch this object
    // while it runs.
    ChildProcess* processes = &m_processes;
    const QString perl = m_perl;
    auto job = [processes, perl, script, framework] {
        return processes->run(perl, {script, framework, QStringLiteral("get")}, {timeout, outputLimit});
    };
    const std::optional<QByteArray> output = co_await callOn(m_executor, job);
    // The token is looked at only after the process has ended; cancelling drops the result but
    // does not stop the run.
    if (token.isCancelled() || !output || output->isEmpty()) {
        co_return std::nullopt;
    }
    const auto payload = Payload::decode(*output);
    if (!payload) {
        co_return std::nullopt;
    }
    auto bytes = payload->artwork(report);
    if (!bytes) {
        co_return std::nullopt;
    }
    // The parent application is preferred as owner: if a helper plays for a parent, the parent's
    // identifier is recorded.
    const std::optional<QString> owner = payload->parentApplicationBundleIdentifier
        ? payload->parentApplicationBundleIdentifier
        : payload->bundleIdentifier;
    if (owner) {
        matched = MatchedApplication{report.title, report.artist, *owner};
    }
    co_return bytes;
}

} // namespace vt
