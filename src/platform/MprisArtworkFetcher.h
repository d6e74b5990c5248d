#pragma once

#include "NowPlayingSession.h"

#include "core/CancelToken.h"
#include "core/Clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMutex>
#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

namespace vt {

class HttpClient;

// The covers MPRIS players point at: local ones (file:// and data: URLs) read
// during a read, kept while the file stays the same, and https ones fetched
// on request, with a deadline.
class MprisArtworkFetcher final : public QObject {
public:
    static constexpr qint64 byteLimit = 20 * 1024 * 1024;
    static constexpr double fetchSeconds = 4;

    explicit MprisArtworkFetcher(Clock& clock, QObject* parent = nullptr);
    ~MprisArtworkFetcher() override;

    // Any thread. The cover of a local address goes into the item's
    // artworkData; an https address into its artworkAddress for fetch().
    void attach(const QUrl& address, NowPlayingInfo& info);

    // Main thread. The body of an https address that answers 200 within the
    // deadline and the size limit; none for anything else. Never fails.
    QCoro::Task<std::optional<QByteArray>> fetch(QUrl address, CancelToken token = {});

    // Local cover bytes of an art address: a regular file:// file or a data:
    // URL, at most byteLimit bytes.
    static std::optional<QByteArray> localArtwork(const QUrl& address);

private:
    std::optional<QByteArray> cachedArtwork(const QUrl& address);

    Clock& m_clock;
    QMutex m_mutex;
    QUrl m_address;
    QByteArray m_stamp;
    std::optional<QByteArray> m_artwork;
    std::unique_ptr<HttpClient> m_http;
};

} // namespace vt
