/*
 * Keeps a process list in a map under one mutex, so that a test can change it while another thread
 * reads it. Listings and reads of names and executables are counted as they are answered, and the
 * counters are read back under the same mutex. Adding, renaming and removing leave the counters
 * alone, so they grow over the object's whole life.
 */
#include "FakeProcessTable.h"

#include <numeric>

namespace vt::test {

void FakeProcessTable::add(qint64 pid, const QString& name, const QString& executablePath, bool own)
{
    std::lock_guard lock(m_mutex);
    m_processes[pid] = {name, executablePath, own};
    // Adding an id again replaces its entry and makes it the last created once more; remove()
    // leaves this value as it is.
    m_lastCreated = pid;
}

void FakeProcessTable::rename(qint64 pid, const QString& name)
{
    std::lock_guard lock(m_mutex);
    if (const auto found = m_processes.find(pid); found != m_processes.end()) {
        found->second.name = name;
    }
}

void FakeProcessTable::remove(qint64 pid)
{
    std::lock_guard lock(m_mutex);
    m_processes.erase(pid);
}

int FakeProcessTable::listings() const
{
    std::lock_guard lock(m_mutex);
    return m_listings;
}

int FakeProcessTable::nameReads(qint64 pid) const
{
    std::lock_guard lock(m_mutex);
    // Gives 0 for an id that was never asked about, without inserting it.
    return m_nameReads.value(pid);
}

int FakeProcessTable::nameReads() const
{
    std::lock_guard lock(m_mutex);
    return std::accumulate(m_nameReads.cbegin(), m_nameReads.cend(), 0);
}

int FakeProcessTable::executableReads() const
{
    std::lock_guard lock(m_mutex);
    return std::accumulate(m_executableReads.cbegin(), m_executableReads.cend(), 0);
}

int FakeProcessTable::executableReads(qint64 pid) const
{
    std::lock_guard lock(m_mutex);
    return m_executableReads.value(pid);
}

std::vector<qint64> FakeProcessTable::ids() const
{
    std::lock_guard lock(m_mutex);
    ++m_listings;
    std::vector<qint64> ids;
    for (const auto& [pid, process] : m_processes) {
        // The map is ordered, so ids come out ascending, not in the order they were added.
        ids.push_back(pid);
    }
    return ids;
}

std::optional<qint64> FakeProcessTable::lastCreated() const
{
    std::lock_guard lock(m_mutex);
    return m_lastCreated;
}

std::optional<QString> FakeProcessTable::name(qint64 pid) const
{
    std::lock_guard lock(m_mutex);
    // Counted before the search, so an id that is gone counts too: name(7) twice and name(9) once
    // make nameReads() 3.
    ++m_nameReads[pid];
    const auto found = m_processes.find(pid);
    return found == m_processes.end() ? std::nullopt : std::optional<QString>(found->second.name);
}

bool FakeProcessTable::isOwn(qint64 pid) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_processes.find(pid);
    return found != m_processes.end() && found->second.own;
}

QString FakeProcessTable::executablePath(qint64 pid) const
{
    std::lock_guard lock(m_mutex);
    ++m_executableReads[pid];
    const auto found = m_processes.find(pid);
    return found == m_processes.end() ? QString() : found->second.executablePath;
}

} // namespace vt::test
