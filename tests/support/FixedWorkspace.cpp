/*
 * Answers workspace questions from values the test supplies, under one mutex so that the test can
 * swap them while another thread asks.
 */
#include "FixedWorkspace.h"

namespace vt::test {

FixedWorkspace::FixedWorkspace(QSet<QString> running, std::vector<RunningProcess> processes)
    : m_running(std::move(running)), m_processes(std::move(processes))
{
}

void FixedWorkspace::setRunning(QSet<QString> running)
{
    std::lock_guard lock(m_mutex);
    m_running = std::move(running);
}

void FixedWorkspace::setProcesses(std::vector<RunningProcess> processes)
{
    std::lock_guard lock(m_mutex);
    m_processes = std::move(processes);
}

void FixedWorkspace::setOnLookup(std::function<void()> onLookup)
{
    std::lock_guard lock(m_mutex);
    m_onLookup = std::move(onLookup);
}

QStringList FixedWorkspace::lookups() const
{
    std::lock_guard lock(m_mutex);
    return m_lookups;
}

bool FixedWorkspace::isRunning(const QString& bundleIdentifier) const
{
    // An invalid identifier leaves before the log and the hook, so lookups() never shows it.
    if (!isValidBundleIdentifier(bundleIdentifier)) {
        return false;
    }
    std::function<void()> onLookup;
    {
        std::lock_guard lock(m_mutex);
        m_lookups << bundleIdentifier;
        // Copied out and called without the lock: the mutex is not recursive, so a hook that calls
        // setRunning() would otherwise deadlock. The answer is read afterwards and sees that
        // change.
        onLookup = m_onLookup;
    }
    if (onLookup) {
        onLookup();
    }
    std::lock_guard lock(m_mutex);
    return m_running.contains(bundleIdentifier);
}

std::vector<Workspace::RunningProcess> FixedWorkspace::runningProcesses() const
{
    std::lock_guard lock(m_mutex);
    return m_processes;
}

} // namespace vt::test
