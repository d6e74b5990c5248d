/*
 * Turns a cover address into image bytes. attach() sorts by scheme: file and data addresses are
 * read on the spot through a cache of one entry, while an https address is only noted for a later
 * fetch(). The mutex guards just that cache entry; the HTTP client is made on the first fetch()
 * without a lock, which is why fetch() stays on the main thread.
 */
#include "MprisArtworkFetcher.h"

#include "core/HttpClient.h"
#include "core/Logging.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

// The type and size checks run on the open descriptor, not on the path, so the file that was
// measured is the one that is read even if the path is replaced meanwhile.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit)
{
    // O_NONBLOCK: a FIFO put in the file's place must not hold the reader.
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<QByteArray> result;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= limit) {
        QByteArray bytes;
        // The spare byte exposes growth past the limit: a file of exactly `limit` bytes that grows
        // after fstat() reads as limit + 1 and is refused below.
        bytes.resize(qsizetype(info.st_size) + 1);
        qsizetype total = 0;
        while (total < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            total += got;
        }
        if (total > 0 && total <= limit) {
            // A file that shrank since fstat() reached its end early; this drops the unfilled tail
            // of the buffer.
            bytes.truncate(total);
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

} // namespace

MprisArtworkFetcher::MprisArtworkFetcher(Clock& clock, QObject* parent) : QObject(parent), m_clock(clock)
{
}

MprisArtworkFetcher::~MprisArtworkFetcher() = default;

void MprisArtworkFetcher::attach(const QUrl& address, NowPlayingInfo& info)
{
    const QString scheme = address.scheme();
    if (scheme == QLatin1StringView("file") || scheme == QLatin1StringView("data")) {
        info.artworkData = cachedArtwork(address);
    } else if (scheme == QLatin1StringView("https")) {
        info.artworkAddress = address;
    }
}

std::optional<QByteArray> MprisArtworkFetcher::cachedArtwork(const QUrl& address)
{
    // A player keeps one cover for a whole song; it is read again only when
    // the file changes.
    QByteArray stamp;
    if (address.isLocalFile()) {
        struct stat info {};
        if (::stat(QFile::encodeName(address.toLocalFile()).constData(), &info) != 0) {
            return std::nullopt;
        }
        // Size, modification time and inode together; the inode tells apart a replacement that has
        // the same size and time. A data address keeps an empty stamp, since its content is part
        // of the address being compared.
        stamp = QByteArray::number(qint64(info.st_size)) + ':' + QByteArray::number(qint64(info.st_mtim.tv_sec)) + ':'
            + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ':' + QByteArray::number(qulonglong(info.st_ino));
    }
    // Held across the read as well, so a second thread asking for the same cover waits and then
    // finds it cached.
    QMutexLocker lock(&m_mutex);
    if (address == m_address && stamp == m_stamp) {
        return m_artwork;
    }
    // A failed read is cached too and is not retried until the address or stamp changes. The stamp
    // was taken before the read, so a file changed in between gets a different stamp on the next
    // call and is read again.
    m_artwork = localArtwork(address);
    m_address = address;
    m_stamp = stamp;
    return m_artwork;
}

std::optional<QByteArray> MprisArtworkFetcher::localArtwork(const QUrl& address)
{
    if (address.isLocalFile()) {
        return readRegularFile(address.toLocalFile(), byteLimit);
    }
    if (address.scheme() != QLatin1StringView("data")) {
        return std::nullopt;
    }
    // data:[<media type>][;base64],<data>
    const QByteArray text = address.toEncoded(QUrl::FullyEncoded);
    const qsizetype comma = text.indexOf(',');
    // Bounds the work before decoding. Base64 adds a third, so a 20 MiB cover takes about 27 MiB
    // of text and passes the 40 MiB cap; the decoded size is checked exactly at the end.
    if (comma < 0 || text.size() - comma > byteLimit * 2) {
        return std::nullopt;
    }
    // Skips the five characters of "data:". In "data:image/png;base64,AAAA" the comma is at 21, so
    // the header is the 16 characters "image/png;base64".
    const QByteArray header = text.mid(5, comma - 5);
    const QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    QByteArray bytes;
    if (header.endsWith(";base64")) {
        // One invalid character refuses the whole cover instead of being skipped, which would
        // yield damaged bytes.
        auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            return std::nullopt;
        }
        bytes = std::move(*decoded);
    } else {
        bytes = payload;
    }
    if (bytes.isEmpty() || bytes.size() > byteLimit) {
        return std::nullopt;
    }
    return bytes;
}

QCoro::Task<std::optional<QByteArray>> MprisArtworkFetcher::fetch(QUrl address, CancelToken token)
{
    if (address.scheme() != QLatin1StringView("https") || token.isCancelled()) {
        co_return std::nullopt;
    }
    if (!m_http) {
        m_http = std::make_unique<HttpClient>(RedirectPolicy::httpsOnly, m_clock);
    }
    // The request gets its own token, cancelled by either the caller or the deadline, so that
    // running out of time does not cancel the caller's token.
    CancelToken fetch;
    const QMetaObject::Connection forward = token.onCancel(this, [fetch] { fetch.cancel(); });
    const auto deadline = m_clock.schedule(fetchSeconds, [fetch] { fetch.cancel(); });
    HttpRequest request;
    request.url = address;
    request.idleTimeout = fetchSeconds;
    request.maxBodyBytes = byteLimit;
    std::optional<QByteArray> result;
    try {
        HttpResponse response = co_await m_http->send(std::move(request), fetch);
        if (response.status == 200 && !response.body.isEmpty()) {
            result = std::move(response.body);
        }
    } catch (const std::exception& error) {
        qCDebug(vtPlatform).noquote() << "MPRIS artwork fetch failed:" << error.what();
        result.reset();
    }
    // Without this the caller's token would stay connected to a fetch that has already ended.
    QObject::disconnect(forward);
    co_return result;
}

} // namespace vt
