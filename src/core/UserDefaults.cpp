#include "UserDefaults.h"

namespace vt {

namespace {

std::optional<bool> looseBoolean(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double: return value.toDouble() != 0;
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
    default: return std::nullopt;
    }
}

std::optional<double> looseNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(number) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

} // namespace

UserDefaults::UserDefaults()
    : m_settings(std::make_unique<QSettings>(QStringLiteral("Versetide"), QStringLiteral("Versetide")))
{
}

UserDefaults::UserDefaults(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

bool UserDefaults::contains(const QString& key) const
{
    const QMutexLocker locker(&m_lock);
    return m_settings->contains(key);
}

QVariant UserDefaults::object(const QString& key) const
{
    const QMutexLocker locker(&m_lock);
    return m_settings->value(key);
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const QVariant value = object(key);
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double: return value.toString();
    default: return std::nullopt;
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
    m_settings->setValue(key, value);
    m_settings->sync();
}

void UserDefaults::remove(const QString& key)
{
    const QMutexLocker locker(&m_lock);
    m_settings->remove(key);
    m_settings->sync();
}

QString UserDefaults::fileName() const
{
    const QMutexLocker locker(&m_lock);
    return m_settings->fileName();
}

} // namespace vt
