#include "UserDefaults.h"

#include "Logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

const QString organisation = QStringLiteral("Versetide");
const QString application = QStringLiteral("Versetide");

// True when the path names something that is there and, links followed, is
// not a regular file. stat() opens nothing, so a FIFO cannot hold it.
bool isOtherThanRegularFile(const QString& path)
{
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why `path` is a symbolic link that leads to nothing (dangling, or a loop),
// or nothing when it is not such a link.
std::optional<QString> brokenLink(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode) || ::stat(name.constData(), &info) == 0) {
        return std::nullopt;
    }
    return QStringLiteral("%1 is a link that leads nowhere (%2)").arg(path, systemError(errno));
}

// QSettings takes a lock file (QLockFile) for every save and waits for it
// without end. A lock is stale, as QLockFile sees it, when the process that
// wrote it on this machine is gone (or the machine restarted since), or when
// it is older than half a minute.
bool isStaleLock(int descriptor, const struct stat& info)
{
    const qint64 age = QDateTime::currentSecsSinceEpoch() - qint64(info.st_mtime);
    if (age > 30 || age < -30) {
        return true;
    }
    char buffer[1024];
    const ssize_t size = ::read(descriptor, buffer, sizeof buffer);
    if (size <= 0) {
        return false;
    }
    const QList<QByteArray> lines = QByteArray(buffer, size).split('\n');
    bool isNumber = false;
    const qint64 pid = lines.value(0).toLongLong(&isNumber);
    const QByteArray host = lines.value(2);
    const QByteArray machine = lines.value(3);
    const QByteArray boot = lines.value(4);
    if (!isNumber || pid <= 0 || (!host.isEmpty() && host != QSysInfo::machineHostName().toLocal8Bit())
        || (!machine.isEmpty() && machine != QSysInfo::machineUniqueId())) {
        return false;
    }
    // Written on this machine before it last started: its process is gone.
    if (!boot.isEmpty() && boot != QSysInfo::bootUniqueId()) {
        return true;
    }
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Why the lock cannot be taken at once, or nothing when it can: there is
// none, or a stale one that was removed here. A stale lock is removed as
// QLockFile does, under a second lock beside it, but never waiting on it.
std::optional<QString> lockInTheWay(const QString& lock)
{
    const QByteArray name = QFile::encodeName(lock);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        // A folder that is not there, or no folder, is told by the write.
        return errno == ENOENT || errno == ENOTDIR
            ? std::nullopt
            : std::optional(QStringLiteral("its lock %1: %2").arg(lock, systemError(errno)));
    }
    if (!S_ISREG(info.st_mode)) {
        return QStringLiteral("its lock %1 is not a regular file").arg(lock);
    }
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return QStringLiteral("its lock %1: %2").arg(lock, systemError(errno));
    }
    const bool stale = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && isStaleLock(descriptor, info);
    ::close(descriptor);
    if (!stale) {
        return QStringLiteral("its lock %1 is held").arg(lock);
    }
    const QString guard = lock + QStringLiteral(".rmlock");
    const QByteArray guardName = QFile::encodeName(guard);
    const int guardDescriptor =
        ::open(guardName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (guardDescriptor < 0) {
        return errno == EEXIST
            ? QStringLiteral("its stale lock %1 cannot be removed while %2 is there").arg(lock, guard)
            : QStringLiteral("its stale lock %1 cannot be removed: %2").arg(lock, systemError(errno));
    }
    ::close(guardDescriptor);
    const bool removed = ::unlink(name.constData()) == 0 || errno == ENOENT;
    const int error = errno;
    ::unlink(guardName.constData());
    if (!removed) {
        return QStringLiteral("its stale lock %1 cannot be removed: %2").arg(lock, systemError(error));
    }
    return std::nullopt;
}

// Why the file cannot be written now, or nothing when it can. QSettings
// replaces the file through a new one beside it, so its folder must be
// writable, or the nearest one that is there, where it makes the rest.
std::optional<QString> notWritable(const QString& fileName)
{
    const QFileInfo target(QFileInfo(fileName).canonicalFilePath().isEmpty() ? fileName
                                                                             : QFileInfo(fileName).canonicalFilePath());
    const QByteArray file = QFile::encodeName(target.absoluteFilePath());
    struct stat info {};
    if (::stat(file.constData(), &info) == 0 && ::faccessat(AT_FDCWD, file.constData(), R_OK | W_OK, AT_EACCESS) != 0) {
        return QStringLiteral("%1: %2").arg(target.absoluteFilePath(), systemError(errno));
    }
    QString folder = target.absolutePath();
    for (;;) {
        const QByteArray name = QFile::encodeName(folder);
        if (::stat(name.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                return QStringLiteral("%1: %2").arg(folder, systemError(ENOTDIR));
            }
            if (::faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) != 0) {
                return QStringLiteral("the folder %1: %2").arg(folder, systemError(errno));
            }
            return std::nullopt;
        }
        const QString parent = QFileInfo(folder).absolutePath();
        if (errno != ENOENT || parent == folder) {
            return QStringLiteral("the folder %1: %2").arg(folder, systemError(errno));
        }
        folder = parent;
    }
}

// As QSettings does, removing a key takes its own group with it.
bool isInGroup(const QString& key, const QString& group)
{
    return key.size() > group.size() && key.startsWith(group) && key.at(group.size()) == u'/';
}

void keepChange(QVariantMap& values, const QString& key, const std::optional<QVariant>& value)
{
    if (value) {
        values.insert(key, *value);
        return;
    }
    values.removeIf([&](const auto& entry) { return entry.key() == key || isInGroup(entry.key(), key); });
}

// Why the file cannot be read, or nothing when it can.
std::optional<QString> readRefusal(const QString& fileName)
{
    if (isOtherThanRegularFile(fileName)) {
        return QStringLiteral("%1 is not a regular file").arg(fileName);
    }
    return std::nullopt;
}

// Why the file cannot be saved, or nothing when it can. QSettings takes a
// lock beside the file for every save, and waits on a FIFO there too.
std::optional<QString> saveRefusal(const QString& fileName)
{
    const QString lock = fileName + QStringLiteral(".lock");
    if (isOtherThanRegularFile(lock)) {
        return QStringLiteral("its lock %1 is not a regular file").arg(lock);
    }
    return readRefusal(fileName);
}

// The files the standard store reads, in QSettings' order: the user's own
// first, then the organisation's, then those of the system's folders.
QStringList standardFiles()
{
    QStringList files;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        files.append(folder + u'/' + organisation + u'/' + application + QStringLiteral(".conf"));
        files.append(folder + u'/' + organisation + QStringLiteral(".conf"));
    }
    return files;
}

std::optional<bool> looseBoolean(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1")) {
            return true;
        }
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0")) {
            return false;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> looseNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

UserDefaults::UserDefaults()
{
    const QStringList files = standardFiles();
    m_fileName = files.value(0);
    if (const std::optional<QString> reason = readRefusal(m_fileName)) {
        keepInMemory(*reason);
        return;
    }
    for (const QString& fallback : files.mid(1)) {
        // A shared file that cannot be read leaves the user's own.
        if (isOtherThanRegularFile(fallback)) {
            qCWarning(vtCore) << "Settings file" << fallback << "is not a regular file; reading only" << m_fileName;
            m_settings = std::make_unique<QSettings>(m_fileName, QSettings::IniFormat);
            return;
        }
    }
    m_settings = std::make_unique<QSettings>(organisation, application);
    m_fileName = m_settings->fileName();
}

UserDefaults::UserDefaults(const QString& iniPath) : m_fileName(iniPath)
{
    if (const std::optional<QString> reason = readRefusal(m_fileName)) {
        keepInMemory(*reason);
        return;
    }
    m_settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

void UserDefaults::keepInMemory(const QString& reason)
{
    if (m_settings) {
        for (const QString& key : m_settings->allKeys()) {
            m_memory.insert(key, m_settings->value(key));
        }
        for (const Change& change : m_waiting) {
            keepChange(m_memory, change.key, change.value);
        }
        m_waiting.clear();
        // Every change was saved when it was made: nothing is written here.
        m_settings.reset();
        qCWarning(vtCore).noquote() << "Settings file refused:" << reason
                                    << "- changes are kept until Versetide quits and are not saved";
        return;
    }
    qCWarning(vtCore).noquote() << "Settings file refused:" << reason
                                << "- starting with the default settings, which are not saved";
}

bool UserDefaults::usesFile()
{
    // A save re-reads a file that changed and writes through a link: what
    // counts is what is there now, not what was there at the start.
    if (m_settings) {
        if (const std::optional<QString> reason = saveRefusal(m_fileName)) {
            keepInMemory(*reason);
        }
    }
    return m_settings != nullptr;
}

void UserDefaults::save()
{
    // Checked before QSettings is given the changes: once it holds them, it
    // saves them on its own, and waits for the lock when it does.
    const QString lock = m_fileName + QStringLiteral(".lock");
    std::optional<QString> reason = brokenLink(m_fileName);
    if (!reason) {
        reason = brokenLink(lock);
    }
    if (!reason) {
        reason = lockInTheWay(lock);
    }
    if (!reason) {
        reason = notWritable(m_fileName);
    }
    if (reason) {
        saveFailed(*reason);
        return;
    }
    for (const Change& change : m_waiting) {
        if (change.value) {
            m_settings->setValue(change.key, *change.value);
        } else {
            m_settings->remove(change.key);
        }
    }
    m_waiting.clear();
    const bool wasFine = m_settings->status() == QSettings::NoError;
    m_settings->sync();
    if (wasFine && m_settings->status() != QSettings::NoError) {
        saveFailed(QStringLiteral("it could not be written"));
        return;
    }
    m_saveFailure.clear();
}

void UserDefaults::saveFailed(const QString& reason)
{
    if (reason == m_saveFailure) {
        return;
    }
    m_saveFailure = reason;
    qCWarning(vtCore).noquote() << "Settings not saved to" << m_fileName << "-" << reason
                                << "- changes are kept for this session and go with the next save that succeeds";
}

const UserDefaults::Change* UserDefaults::waiting(const QString& key) const
{
    for (auto change = m_waiting.crbegin(); change != m_waiting.crend(); ++change) {
        if (change->key == key || (!change->value && isInGroup(key, change->key))) {
            return &*change;
        }
    }
    return nullptr;
}

bool UserDefaults::contains(const QString& key) const
{
    const QMutexLocker locker(&m_lock);
    if (const Change* change = waiting(key)) {
        return change->key == key && change->value.has_value();
    }
    return m_settings ? m_settings->contains(key) : m_memory.contains(key);
}

QVariant UserDefaults::object(const QString& key) const
{
    const QMutexLocker locker(&m_lock);
    if (const Change* change = waiting(key)) {
        return change->key == key ? change->value.value_or(QVariant()) : QVariant();
    }
    return m_settings ? m_settings->value(key) : m_memory.value(key);
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const QVariant value = object(key);
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toString();
    default:
        return std::nullopt;
    }
}

bool UserDefaults::boolean(const QString& key) const
{
    return optionalBoolean(key).value_or(false);
}

std::optional<bool> UserDefaults::optionalBoolean(const QString& key) const
{
    return looseBoolean(object(key));
}

double UserDefaults::number(const QString& key) const
{
    return optionalNumber(key).value_or(0.0);
}

std::optional<double> UserDefaults::optionalNumber(const QString& key) const
{
    return looseNumber(object(key));
}

QVariantMap UserDefaults::map(const QString& key) const
{
    const QVariant value = object(key);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap{};
}

void UserDefaults::set(const QString& key, const QVariant& value)
{
    const QMutexLocker locker(&m_lock);
    if (!usesFile()) {
        m_memory.insert(key, value);
        return;
    }
    m_waiting.push_back({key, value});
    save();
}

void UserDefaults::remove(const QString& key)
{
    const QMutexLocker locker(&m_lock);
    if (!usesFile()) {
        keepChange(m_memory, key, std::nullopt);
        return;
    }
    m_waiting.push_back({key, std::nullopt});
    save();
}

QString UserDefaults::fileName() const
{
    const QMutexLocker locker(&m_lock);
    return m_fileName;
}

bool UserDefaults::isPersistent() const
{
    const QMutexLocker locker(&m_lock);
    return m_settings != nullptr;
}

} // namespace vt
