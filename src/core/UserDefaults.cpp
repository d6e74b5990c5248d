#include "UserDefaults.h"

#include "Logging.h"

#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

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

bool UserDefaults::contains(const QString& key) const
{
    const QMutexLocker locker(&m_lock);
    return m_settings ? m_settings->contains(key) : m_memory.contains(key);
}

QVariant UserDefaults::object(const QString& key) const
{
    const QMutexLocker locker(&m_lock);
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
    m_settings->setValue(key, value);
    m_settings->sync();
}

void UserDefaults::remove(const QString& key)
{
    const QMutexLocker locker(&m_lock);
    if (!usesFile()) {
        // As QSettings does, the key's own group goes with it.
        const QString group = key + u'/';
        m_memory.removeIf([&](const auto& entry) { return entry.key() == key || entry.key().startsWith(group); });
        return;
    }
    m_settings->remove(key);
    m_settings->sync();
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
