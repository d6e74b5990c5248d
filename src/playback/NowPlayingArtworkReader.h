#pragma once

#include "MediaRemoteArtworkAdapter.h"
#include "SystemMediaBridge.h"

#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/MusicSnapshot.h"
#include "core/SerialExecutor.h"
#include "platform/NowPlayingSession.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>

#include <optional>

namespace vt {

// The cover of the current report from the system's Now Playing item, in
// three stages, each checked against the report: the Now Playing report's own
// bytes, the adapter, then the session's artwork request (the item's own
// address where it named one). Never fails.
class NowPlayingArtworkReader {
public:
    static constexpr double requestTimeout = 3;

    NowPlayingArtworkReader(SystemMediaBridge& bridge, MediaRemoteArtworkAdapter& adapter, NowPlayingSession& session,
                            Clock& clock);

    NowPlayingArtworkReader(const NowPlayingArtworkReader&) = delete;
    NowPlayingArtworkReader& operator=(const NowPlayingArtworkReader&) = delete;

    // Main thread.
    QCoro::Task<std::optional<QImage>> load(MusicSnapshot report, CancelToken token = {});

    // Same title and artist, and the same bundle when both name one.
    static bool matches(const MusicSnapshot& a, const MusicSnapshot& b);

private:
    // The session's cover within requestTimeout: the one at `address`, or
    // without one the now playing item's.
    QCoro::Task<std::optional<QByteArray>> request(std::optional<QUrl> address, CancelToken token);

    SystemMediaBridge& m_bridge;
    MediaRemoteArtworkAdapter& m_adapter;
    NowPlayingSession& m_session;
    Clock& m_clock;
    SerialExecutor m_decoder;
};

} // namespace vt
