#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace vt {

// The system's table of processes, read one entry at a time so that a caller
// pays only for what it reads. Processes come and go between reads: a read
// of one that has ended gives nothing. Safe to call from any thread.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    // The ids of every process, whoever runs it, in no particular order.
    virtual std::vector<qint64> ids() const = 0;

    // The id the system gave last, to a process or a thread: while it stays
    // the same nothing has started. None when the system does not tell.
    virtual std::optional<qint64> lastCreated() const = 0;

    // Its name as the system gives it (on Linux /proc/<pid>/comm, at most 15
    // characters).
    virtual std::optional<QString> name(qint64 pid) const = 0;

    // Whether it runs as the current user.
    virtual bool isOwn(qint64 pid) const = 0;

    // The absolute path of its executable; empty when the system does not
    // name it.
    virtual QString executablePath(qint64 pid) const = 0;
};

// The numbered folders under /proc (or another folder laid out the same way).
class LinuxProcessTable final : public ProcessTable {
public:
    explicit LinuxProcessTable(QString root = QStringLiteral("/proc"));

    std::vector<qint64> ids() const override;
    std::optional<qint64> lastCreated() const override;
    std::optional<QString> name(qint64 pid) const override;
    bool isOwn(qint64 pid) const override;
    QString executablePath(qint64 pid) const override;

private:
    QString entry(qint64 pid, const char* file) const;

    QString m_root;
};

} // namespace vt
