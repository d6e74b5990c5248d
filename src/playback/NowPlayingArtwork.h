#pragma once

#include "SystemMediaBridge.h"

#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/MusicSnapshot.h"
#include "core/SerialExecutor.h"
#include "platform/ChildProcess.h"
#include "platform/NowPlayingSession.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

namespace vt {

// Runs the artwork adapter shipped in the application's resources (a perl
// script and its framework) and keeps its cover when it matches the report.
class MediaRemoteArtworkAdapter {
public:
    struct Payload {
        std::optional<QString> title;
        std::optional<QString> artist;
        std::optional<QString> bundleIdentifier;
        std::optional<QString> parentApplicationBundleIdentifier;
        std::optional<QString> artworkData;

        static std::optional<Payload> decode(const QByteArray& json);
        // The cover bytes when the payload is about `report`.
        std::optional<QByteArray> artwork(const MusicSnapshot& report) const;
    };

    struct MatchedApplication {
        QString title;
        QString artist;
        QString bundleIdentifier;
    };

    static constexpr double timeout = 4;
    static constexpr qint64 outputLimit = 31'457'280;

    MediaRemoteArtworkAdapter(QString resourceDirectory, ChildProcess& processes = ChildProcess::system(),
                              QString perlPath = QStringLiteral("/usr/bin/perl"));

    MediaRemoteArtworkAdapter(const MediaRemoteArtworkAdapter&) = delete;
    MediaRemoteArtworkAdapter& operator=(const MediaRemoteArtworkAdapter&) = delete;

    // Resources beside the application's executable.
    static MediaRemoteArtworkAdapter& shared();

    // Main thread; the adapter runs on its own executor.
    QCoro::Task<std::optional<QByteArray>> load(MusicSnapshot report, CancelToken token = {});

    // The report whose artwork the adapter last delivered, with the
    // application that owns it. Main thread.
    static std::optional<MatchedApplication> matchedApplication();

private:
    QString m_resources;
    ChildProcess& m_processes;
    QString m_perl;
    SerialExecutor m_executor;
};

// The cover of the current report from the system's Now Playing item, in
// three stages, each checked against the report: the Now Playing report's own
// bytes, the adapter, then the session's artwork request. Never fails.
class NowPlayingArtworkReader {
public:
    static constexpr double requestTimeout = 3;

    NowPlayingArtworkReader(SystemMediaBridge& bridge, MediaRemoteArtworkAdapter& adapter, NowPlayingSession& session,
                            Clock& clock);

    NowPlayingArtworkReader(const NowPlayingArtworkReader&) = delete;
    NowPlayingArtworkReader& operator=(const NowPlayingArtworkReader&) = delete;

    static NowPlayingArtworkReader& shared();

    // Main thread.
    QCoro::Task<std::optional<QImage>> load(MusicSnapshot report, CancelToken token = {});

    // Same title and artist, and the same bundle when both name one.
    static bool matches(const MusicSnapshot& a, const MusicSnapshot& b);

private:
    QCoro::Task<std::optional<QByteArray>> request(CancelToken token);

    SystemMediaBridge& m_bridge;
    MediaRemoteArtworkAdapter& m_adapter;
    NowPlayingSession& m_session;
    Clock& m_clock;
    SerialExecutor m_decoder;
};

} // namespace vt
