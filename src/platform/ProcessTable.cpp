/*
 * Reads facts about processes straight from the files under the root folder, afresh on each call
 * and with nothing cached. entry() builds the paths for the per-process reads. As a process can
 * end between ids() and a later read, failures come back as an empty or false result, never as an
 * error.
 */
#include "ProcessTable.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

LinuxProcessTable::LinuxProcessTable(QString root) : m_root(std::move(root))
{
}

QString LinuxProcessTable::entry(qint64 pid, const char* file) const
{
    // For pid 42, "comm" gives "/proc/42/comm" and a null file gives the folder "/proc/42" itself.
    return m_root + u'/' + QString::number(pid) + (file ? u'/' + QLatin1StringView(file) : QString());
}

std::vector<qint64> LinuxProcessTable::ids() const
{
    // Plain readdir: a listing is asked for often enough that Qt's per-entry
    // file information would be most of its cost.
    std::vector<qint64> ids;
    DIR* folder = ::opendir(QFile::encodeName(m_root).constData());
    if (!folder) {
        return ids;
    }
    while (const dirent* item = ::readdir(folder)) {
        const char* text = item->d_name;
        qint64 pid = 0;
        bool numeric = *text != '\0';
        for (const char* c = text; *c && numeric; ++c) {
            // The bound is tested before the next digit is added, so pid stays below about 1.1e13
            // and cannot overflow. For "12a" the letter clears numeric, which ends the loop and
            // discards the value.
            numeric = *c >= '0' && *c <= '9' && pid < (qint64(1) << 40);
            pid = pid * 10 + (*c - '0');
        }
        if (numeric && pid > 0) {
            ids.push_back(pid);
        }
    }
    ::closedir(folder);
    return ids;
}

std::optional<qint64> LinuxProcessTable::lastCreated() const
{
    // "0.52 0.58 0.59 1/467 12345": the last field is the id given last.
    QFile loadavg(m_root + QStringLiteral("/loadavg"));
    if (!loadavg.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray text = loadavg.read(256).trimmed();
    bool ok = false;
    // Without any space lastIndexOf() gives -1, so the whole text is parsed; empty or non-numeric
    // text leaves ok false and yields none.
    const qint64 pid = text.mid(text.lastIndexOf(' ') + 1).toLongLong(&ok);
    return ok ? std::optional<qint64>(pid) : std::nullopt;
}

std::optional<QString> LinuxProcessTable::name(qint64 pid) const
{
    // O_CLOEXEC keeps the descriptor from leaking into a program launched by another thread
    // meanwhile.
    const int fd = ::open(QFile::encodeName(entry(pid, "comm")).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt; // the process ended meanwhile
    }
    char buffer[256];
    ssize_t got = 0;
    do {
        // One read is enough, as the kernel's names are far shorter than the buffer; only an
        // interrupted call is repeated.
        got = ::read(fd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got < 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(buffer, got).trimmed();
}

bool LinuxProcessTable::isOwn(qint64 pid) const
{
    struct stat info {};
    // The folder's owner stands for the process's user, and a process that has ended counts as not
    // own.
    return ::stat(QFile::encodeName(entry(pid, nullptr)).constData(), &info) == 0 && info.st_uid == ::getuid();
}

QString LinuxProcessTable::executablePath(qint64 pid) const
{
    return QFileInfo(entry(pid, "exe")).symLinkTarget();
}

} // namespace vt
