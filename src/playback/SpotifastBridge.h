#pragma once

#include "core/MusicSnapshot.h"
#include "core/SerialExecutor.h"
#include "platform/ChildProcess.h"
#include "platform/PlayerIdentity.h"
#include "platform/Workspace.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace vt {

// Spotifast's own executable doubles as its command line: it prints the
// player's state or carries out a transport command. Each run is one child
// process on the bridge's executor. Nothing fails outward.
class SpotifastBridge {
public:
    static constexpr double timeout = 3;
    static constexpr qint64 outputLimit = 1024 * 1024;

    static QString pseudoBundleIdentifier() { return PlayerIdentity::spotifastMark; }

    SpotifastBridge(Workspace& workspace, ChildProcess& processes = ChildProcess::system());

    SpotifastBridge(const SpotifastBridge&) = delete;
    SpotifastBridge& operator=(const SpotifastBridge&) = delete;

    // Accepted when the executable ran and exited with status 0.
    QCoro::Task<bool> command(QStringList arguments);
    QCoro::Task<std::optional<MusicSnapshot>> readSnapshot();

    // The report for the line printed for "now-playing" "--raw".
    static std::optional<MusicSnapshot> report(const QString& line);

private:
    std::optional<QString> run(const QStringList& arguments);

    Workspace& m_workspace;
    ChildProcess& m_processes;
    SerialExecutor m_executor;
};

} // namespace vt
