#pragma once

#include "core/MusicSnapshot.h"
#include "core/SerialExecutor.h"
#include "platform/ChildProcess.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vt {

// Kaset answers a few AppleScript verbs, one of which gives its state as
// JSON. Each verb is one osascript run on the bridge's executor. Nothing fails
// outward: problems give no report, or a refused command.
class KasetBridge {
public:
    enum class Command { playerInfo, playPause, previousTrack, nextTrack, toggleShuffle, cycleRepeat };

    struct Application {
        QString localizedName;
        QString bundleIdentifier;
    };
    // The running applications, in the workspace's order.
    using Applications = std::function<std::vector<Application>()>;

    static constexpr double timeout = 3;
    static constexpr qint64 outputLimit = 1024 * 1024;

    // The configured bundle identifier of the Kaset player.
    static QString configuredBundleIdentifier();

    KasetBridge(Applications applications, ChildProcess& processes = ChildProcess::system(),
                QString osascriptPath = QStringLiteral("/usr/bin/osascript"));

    KasetBridge(const KasetBridge&) = delete;
    KasetBridge& operator=(const KasetBridge&) = delete;

    QCoro::Task<bool> command(Command command, QString bundleIdentifier);
    QCoro::Task<std::optional<MusicSnapshot>> readSnapshot();

    static QString verb(Command command);
    // The script for a verb; none for a bundle identifier that could change
    // what the script does.
    static std::optional<QString> script(const QString& bundleIdentifier, Command command);
    // The report for a "get player info" reply.
    static std::optional<MusicSnapshot> report(const QByteArray& json, const QString& applicationName,
                                               const QString& bundleIdentifier);

private:
    struct RunResult {
        QString output;
        QString applicationName;
        QString bundleIdentifier;
    };

    std::optional<RunResult> run(Command command, const std::optional<QString>& bundleIdentifier);

    Applications m_applications;
    ChildProcess& m_processes;
    QString m_osascript;
    SerialExecutor m_executor;
};

} // namespace vt
