/*
 * The default for sessions that fetch no addresses: it ignores both arguments.
 */
#include "NowPlayingSession.h"

namespace vt {

QCoro::Task<std::optional<QByteArray>> NowPlayingSession::fetchArtwork(QUrl, CancelToken)
{
    co_return std::nullopt;
}

} // namespace vt
