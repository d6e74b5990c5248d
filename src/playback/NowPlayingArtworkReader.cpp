#include "NowPlayingArtworkReader.h"

#include "core/CoverImage.h"
#include "core/ExecutorCall.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QObject>

#include <memory>

namespace vt {

namespace {

// Decoding an image is work of its own; it stays off the main thread.
QCoro::Task<std::optional<QImage>> image(SerialExecutor& decoder, QByteArray bytes)
{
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

// The item's cover at its address, or whatever cover the session has now.
QCoro::Task<void> deliver(std::shared_ptr<ArtworkRequest> request, NowPlayingSession* session,
                          std::optional<QUrl> address)
{
    // One await per statement: an await inside a conditional expression is
    // not safe with every compiler.
    std::optional<QByteArray> bytes;
    if (address) {
        bytes = co_await session->fetchArtwork(*address, request->fetch);
    } else {
        bytes = co_await session->requestArtwork(request->fetch);
    }
    request->finish(std::move(bytes));
}

} // namespace

NowPlayingArtworkReader::NowPlayingArtworkReader(SystemMediaBridge& bridge, MediaRemoteArtworkAdapter& adapter,
                                                 NowPlayingSession& session, Clock& clock)
    : m_bridge(bridge), m_adapter(adapter), m_session(session), m_clock(clock)
{
}

bool NowPlayingArtworkReader::matches(const MusicSnapshot& a, const MusicSnapshot& b)
{
    if (a.title != b.title || a.artist != b.artist) {
        return false;
    }
    if (a.sourceBundleIdentifier && b.sourceBundleIdentifier) {
        return *a.sourceBundleIdentifier == *b.sourceBundleIdentifier;
    }
    return true;
}

QCoro::Task<std::optional<QByteArray>> NowPlayingArtworkReader::request(std::optional<QUrl> address, CancelToken token)
{
    auto pending = std::make_shared<ArtworkRequest>();
    const QMetaObject::Connection forward = token.onCancel(pending.get(), [fetch = pending->fetch] { fetch.cancel(); });
    ArtworkRequest* raw = pending.get();
    pending->timeout = m_clock.schedule(requestTimeout, [raw] {
        raw->fetch.cancel();
        raw->finish(std::nullopt);
    });
    deliver(pending, &m_session, std::move(address));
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
    const auto read = co_await m_bridge.readForArtwork();
    if (!read || !matches(read->report, report)) {
        co_return std::nullopt;
    }
    std::optional<MusicSnapshot> current = read->report;
    if (current->artworkData) {
        if (auto made = co_await image(m_decoder, *current->artworkData)) {
            co_return made;
        }
    }

    if (auto bytes = co_await m_adapter.load(report, token); bytes && !token.isCancelled()) {
        current = co_await m_bridge.readSnapshot();
        if (current && matches(*current, report)) {
            if (auto made = co_await image(m_decoder, *bytes)) {
                co_return made;
            }
        }
    }

    // A cover at an address is the cover of the item that named it, which
    // matched: the player need not be asked again.
    if (read->artworkAddress) {
        const std::optional<QByteArray> fetched = co_await request(read->artworkAddress, token);
        if (token.isCancelled() || !fetched) {
            co_return std::nullopt;
        }
        co_return co_await image(m_decoder, *fetched);
    }

    const std::optional<QByteArray> requested = co_await request(std::nullopt, token);
    if (token.isCancelled() || !requested) {
        co_return std::nullopt;
    }
    current = co_await m_bridge.readSnapshot();
    if (!current || !matches(*current, report)) {
        co_return std::nullopt;
    }
    co_return co_await image(m_decoder, *requested);
}

} // namespace vt

#include "NowPlayingArtworkReader.moc"
