#pragma once

#include "core/Clock.h"
#include "core/MusicSnapshot.h"
#include "core/SerialExecutor.h"
#include "platform/ChildProcess.h"
#include "platform/NowPlayingSession.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace vt {

// Reads the system-wide Now Playing item for every player that is not read
// directly. The session is asked first; when it has nothing, a small
// JavaScript helper run through osascript asks again from another process, at
// most once a second, its last result carried forward in between. Every
// report has the source `system`. Nothing fails outward: problems give no
// report.
class SystemMediaBridge {
public:
    static constexpr double helperInterval = 1;
    static constexpr double helperTimeout = 3;
    static constexpr qint64 helperOutputLimit = 31'457'280;

    SystemMediaBridge(NowPlayingSession& session, Clock& clock, ChildProcess& processes = ChildProcess::system(),
                      QString osascriptPath = QStringLiteral("/usr/bin/osascript"));

    SystemMediaBridge(const SystemMediaBridge&) = delete;
    SystemMediaBridge& operator=(const SystemMediaBridge&) = delete;

    // A report with the address of its cover, when the session's item named
    // one that is not in the report itself.
    struct ArtworkRead {
        MusicSnapshot report;
        std::optional<QUrl> artworkAddress;
    };

    // Runs on the bridge's executor, one read at a time.
    QCoro::Task<std::optional<MusicSnapshot>> readSnapshot();
    // The same read, keeping the cover's address: one look at the player.
    QCoro::Task<std::optional<ArtworkRead>> readForArtwork();

    // The same report with its position moved on, at most to its duration.
    static MusicSnapshot advancing(MusicSnapshot report, double seconds);

    // The blocking reads; call them on the executor.
    // `artworkAddress`, when given, receives the session item's cover address.
    std::optional<MusicSnapshot> readSnapshotNow(std::optional<QUrl>* artworkAddress = nullptr);
    std::optional<MusicSnapshot> readNativeSnapshot(std::optional<QUrl>* artworkAddress = nullptr);
    std::optional<MusicSnapshot> readHelperSnapshot();

    // The report for a session item whose sample is `age` seconds old.
    static std::optional<MusicSnapshot> nativeReport(const NowPlayingItem& item, double age);
    // The report for the helper's JSON, read at `wallNow` (seconds since 1970).
    static std::optional<MusicSnapshot> helperReport(const QByteArray& json, double wallNow);

    static QStringList helperArguments();
    static QString helperScript();

    SerialExecutor& executor() { return m_executor; }

private:
    NowPlayingSession& m_session;
    Clock& m_clock;
    ChildProcess& m_processes;
    QString m_osascript;
    std::optional<MusicSnapshot> m_helperSample;
    // When the helper last ran, on the monotonic clock; none before the first run.
    std::optional<double> m_helperSampleDate;
    SerialExecutor m_executor;
};

} // namespace vt
