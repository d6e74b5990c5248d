#pragma once

#include "platform/Workspace.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <mutex>

namespace vt::test {

// A workspace with a fixed set of running applications and processes. Like
// the real one it never looks up an invalid identifier. Safe to call from an
// executor's thread while the test waits.
class FixedWorkspace final : public Workspace {
public:
    FixedWorkspace(QSet<QString> running = {}, std::vector<RunningProcess> processes = {});

    void setRunning(QSet<QString> running);
    void setProcesses(std::vector<RunningProcess> processes);
    // Called inside every lookup, on the caller's thread, before it answers.
    void setOnLookup(std::function<void()> onLookup);
    // The identifiers that were looked up.
    QStringList lookups() const;

    bool isRunning(const QString& bundleIdentifier) const override;
    std::vector<RunningProcess> runningProcesses() const override;

private:
    mutable std::mutex m_mutex;
    QSet<QString> m_running;
    std::vector<RunningProcess> m_processes;
    std::function<void()> m_onLookup;
    mutable QStringList m_lookups;
};

} // namespace vt::test
