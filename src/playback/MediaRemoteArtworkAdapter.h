#pragma once

#include "core/CancelToken.h"
#include "core/MusicSnapshot.h"
#include "core/SerialExecutor.h"
#include "platform/ChildProcess.h"

#include <QByteArray>
#include <QCoroTask>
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

} // namespace vt
