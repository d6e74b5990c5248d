#pragma once

#include "platform/ProcessTable.h"

#include <QHash>

#include <map>
#include <mutex>

namespace vt::test {

// A process table held in memory that counts what is read from it: listings,
// and names and executables per process. Like the system's, the id it gave
// last is the last one added.
class FakeProcessTable final : public ProcessTable {
public:
    void add(qint64 pid, const QString& name, const QString& executablePath = {}, bool own = true);
    void rename(qint64 pid, const QString& name);
    void remove(qint64 pid);

    int listings() const;
    int nameReads(qint64 pid) const;
    // Summed over every process.
    int nameReads() const;
    int executableReads() const;
    int executableReads(qint64 pid) const;

    std::vector<qint64> ids() const override;
    std::optional<qint64> lastCreated() const override;
    std::optional<QString> name(qint64 pid) const override;
    bool isOwn(qint64 pid) const override;
    QString executablePath(qint64 pid) const override;

private:
    struct Process {
        QString name;
        QString executablePath;
        bool own = true;
    };

    mutable std::mutex m_mutex;
    std::map<qint64, Process> m_processes;
    std::optional<qint64> m_lastCreated;
    mutable int m_listings = 0;
    mutable QHash<qint64, int> m_nameReads;
    mutable QHash<qint64, int> m_executableReads;
};

} // namespace vt::test
