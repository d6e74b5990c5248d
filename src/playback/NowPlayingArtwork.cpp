/*
 * Finds the cover for a playback report by trying the system's snapshot, then a perl child
 * process, then the session. NowPlayingArtworkReader::load() runs these stages in order and reads
 * the bridge again after the two slow ones, because the track may change during the wait. Child
 * process and decoding each run on an executor of their own, while the coroutines and the
 * file-wide `matched` record belong to the main thread.
 */
#include "NowPlayingArtwork.h"

#include "MediaRemoteServices.h"

#include "core/CoverImage.h"
#include "core/ExecutorCall.h"
#include "core/JsonFields.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

#include <memory>

namespace vt {

namespace {

// Shared by all adapter instances and read or written without a lock, which holds only while
// load() and matchedApplication() stay on the main thread.
std::optional<MediaRemoteArtworkAdapter::MatchedApplication> matched;

// Decoding an image is work of its own; it stays off the main thread.
QCoro::Task<std::optional<QImage>> image(SerialExecutor& decoder, QByteArray bytes)
{
    // The job copies the bytes, so it owns its data while it runs on the decoder's thread.
    auto job = [bytes] { return CoverImage::decode(bytes); };
    std::optional<QImage> decoded = co_await callOn(decoder, job);
    co_return decoded;
}

// One artwork request in flight: the first of the answer and the timeout
// decides, and the result is delivered exactly once.
class ArtworkRequest : public QObject {
    Q_OBJECT
public:
    bool isFinished() const { return m_finished; }
    const std::optional<QByteArray>& result() const { return m_result; }

    void finish(std::optional<QByteArray> bytes)
    {
        if (m_finished) {
            return;
        }
        // Flag and result are set before the signal, since emitting it can resume the waiting
        // request(), which reads the result.
        m_finished = true;
        m_result = std::move(bytes);
        emit finished();
    }

    CancelToken fetch;
    std::unique_ptr<ClockTimer> timeout;

signals:
    void finished();

private:
    bool m_finished = false;
    std::optional<QByteArray> m_result;
};

// Holding the request by shared_ptr keeps it alive in this coroutine's frame after a timeout has
// let request() return; a late answer then reaches finish() and is dropped there.
QCoro::Task<void> deliver(std::shared_ptr<ArtworkRequest> request, NowPlayingSession* session)
{
    std::optional<QByteArray> bytes = co_await session->requestArtwork(request->fetch);
    request->finish(std::move(bytes));
}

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
    // Asked after the five reads, so that one verdict covers them together.
    if (!fields.usable()) {
        return std::nullopt;
    }
    return payload;
}

std::optional<QByteArray> MediaRemoteArtworkAdapter::Payload::artwork(const MusicSnapshot& report) const
{
    // A title is required, but a missing artist counts as empty and so matches a report whose
    // artist is empty.
    if (!title || *title != report.title || artist.value_or(QString()) != report.artist) {
        return std::nullopt;
    }
    // Either identifier may match, so a helper process passes through its parent application. When
    // the report names a bundle and the payload has neither identifier, the payload is refused.
    if (report.sourceBundleIdentifier && *report.sourceBundleIdentifier != bundleIdentifier &&
        *report.sourceBundleIdentifier != parentApplicationBundleIdentifier) {
        return std::nullopt;
    }
    if (!artworkData) {
        return std::nullopt;
    }
    return MediaRemoteServices::decodeArtwork(*artworkData);
}

MediaRemoteArtworkAdapter::MediaRemoteArtworkAdapter(QString resourceDirectory, ChildProcess& processes,
                                                     QString perlPath)
    : m_resources(std::move(resourceDirectory))
    , m_processes(processes)
    , m_perl(std::move(perlPath))
{
}

MediaRemoteArtworkAdapter& MediaRemoteArtworkAdapter::shared()
{
    // Built on the first call, which must come after QCoreApplication exists: without it the path
    // is empty, and load() would return nothing from then on.
    static MediaRemoteArtworkAdapter adapter(QCoreApplication::applicationDirPath());
    return adapter;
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
    if (m_resources.isEmpty() || !QFileInfo::exists(script) || !QFileInfo::exists(framework)) {
        co_return std::nullopt;
    }
    // The job captures copies and a pointer to the process runner rather than `this`, so it
    // touches no member from the executor's thread.
    ChildProcess* processes = &m_processes;
    const QString perl = m_perl;
    auto job = [processes, perl, script, framework] {
        return processes->run(perl, {script, framework, QStringLiteral("get")}, {timeout, outputLimit});
    };
    const std::optional<QByteArray> output = co_await callOn(m_executor, job);
    // The token is not passed to the child process, so cancelling does not cut the run short; it
    // only discards the output here.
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
    const std::optional<QString> owner = payload->parentApplicationBundleIdentifier
                                             ? payload->parentApplicationBundleIdentifier
                                             : payload->bundleIdentifier;
    // Recorded only once the payload has matched and its cover has decoded, with the parent
    // application preferred as owner. On any earlier return the previous record stays.
    if (owner) {
        matched = MatchedApplication{report.title, report.artist, *owner};
    }
    co_return bytes;
}

NowPlayingArtworkReader::NowPlayingArtworkReader(SystemMediaBridge& bridge, MediaRemoteArtworkAdapter& adapter,
                                                 NowPlayingSession& session, Clock& clock)
    : m_bridge(bridge)
    , m_adapter(adapter)
    , m_session(session)
    , m_clock(clock)
{
}

NowPlayingArtworkReader& NowPlayingArtworkReader::shared()
{
    static NowPlayingArtworkReader reader(SystemMediaBridge::shared(), MediaRemoteArtworkAdapter::shared(),
                                          NowPlayingSession::system(), Clock::system());
    return reader;
}

bool NowPlayingArtworkReader::matches(const MusicSnapshot& a, const MusicSnapshot& b)
{
    if (a.title != b.title || a.artist != b.artist) {
        return false;
    }
    // A report without a bundle acts as a wildcard here, unlike in Payload::artwork(), where a
    // bundle named by the report must be found in the payload.
    if (a.sourceBundleIdentifier && b.sourceBundleIdentifier) {
        return *a.sourceBundleIdentifier == *b.sourceBundleIdentifier;
    }
    return true;
}

QCoro::Task<std::optional<QByteArray>> NowPlayingArtworkReader::request(CancelToken token)
{
    auto pending = std::make_shared<ArtworkRequest>();
    const QMetaObject::Connection forward = token.onCancel(pending.get(), [fetch = pending->fetch] { fetch.cancel(); });
    ArtworkRequest* raw = pending.get();
    // The timer is owned by the request, so its callback takes a raw pointer; a shared_ptr would
    // form a cycle. Finishing with nothing wakes request() even if the session never answers.
    pending->timeout = m_clock.schedule(requestTimeout, [raw] {
        raw->fetch.cancel();
        raw->finish(std::nullopt);
    });
    // QCoro tasks start at once and run on when the returned task is dropped, so this line
    // launches the fetch without waiting for it.
    deliver(pending, &m_session);
    // The session may have answered before deliver() first suspended. The signal would then be
    // gone already, and waiting for it would never end.
    if (!pending->isFinished()) {
        co_await qCoro(pending.get(), &ArtworkRequest::finished);
    }
    QObject::disconnect(forward);
    pending->timeout.reset();
    pending->fetch.cancel();
    co_return pending->result();
}

QCoro::Task<std::optional<QImage>> NowPlayingArtworkReader::load(MusicSnapshot report, CancelToken token)
{
    auto current = co_await m_bridge.readSnapshot();
    if (!current || !matches(*current, report)) {
        co_return std::nullopt;
    }
    if (current->artworkData) {
        // Bytes that do not decode are no final answer; the search goes on with the adapter.
        if (auto made = co_await image(m_decoder, *current->artworkData)) {
            co_return made;
        }
    }

    if (auto bytes = co_await m_adapter.load(report, token); bytes && !token.isCancelled()) {
        // The child process may take up to 4 seconds, so its cover is used only if the same track
        // is still current.
        current = co_await m_bridge.readSnapshot();
        if (current && matches(*current, report)) {
            if (auto made = co_await image(m_decoder, *bytes)) {
                co_return made;
            }
        }
    }

    const std::optional<QByteArray> requested = co_await request(token);
    if (token.isCancelled() || !requested) {
        co_return std::nullopt;
    }
    // This request carries no track, only a token, so the answer is tied to the report by checking
    // what is playing now.
    current = co_await m_bridge.readSnapshot();
    if (!current || !matches(*current, report)) {
        co_return std::nullopt;
    }
    co_return co_await image(m_decoder, *requested);
}

} // namespace vt

#include "NowPlayingArtwork.moc"
