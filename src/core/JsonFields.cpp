/*
 * Reads optional typed values out of one QJsonObject. Each public reader passes typed() a type
 * test and a conversion; typed() fetches the field through present(), and only a field that is
 * there with the wrong type clears m_usable. Nothing sets that flag back, so usable() means
 * something only after the last read.
 */
#include "JsonFields.h"

#include <cmath>

namespace vt {

// Folds undefined (no such key) and JSON null into one answer, so neither counts as a wrong type.
std::optional<QJsonValue> JsonFields::present(const char* key) const
{
    QJsonValue value = m_object.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return value;
}

template <class T, class Test, class Read>
std::optional<T> JsonFields::typed(const char* key, Test test, Read read)
{
    const std::optional<QJsonValue> value = present(key);
    if (!value) {
        return std::nullopt;
    }
    if (!test(*value)) {
        m_usable = false;
        return std::nullopt;
    }
    return read(*value);
}

std::optional<QString> JsonFields::text(const char* key)
{
    return typed<QString>(
        key, [](const QJsonValue& v) { return v.isString(); }, [](const QJsonValue& v) { return v.toString(); });
}

std::optional<double> JsonFields::number(const char* key)
{
    return typed<double>(
        key, [](const QJsonValue& v) { return v.isDouble(); }, [](const QJsonValue& v) { return v.toDouble(); });
}

std::optional<qint64> JsonFields::integer(const char* key)
{
    // Accepts 3 and 3.0, while 3.5 or "3" spoils the object.
    const auto whole = [](const QJsonValue& v) {
        if (!v.isDouble()) {
            return false;
        }
        const double number = v.toDouble();
        // The bound lies just under 2^63 (about 9.223e18), beyond which the cast to qint64 is
        // undefined. It also turns away infinity, which equals its own trunc().
        return std::trunc(number) == number && std::fabs(number) < 9.2e18;
    };
    return typed<qint64>(key, whole, [](const QJsonValue& v) { return qint64(v.toDouble()); });
}

std::optional<bool> JsonFields::boolean(const char* key)
{
    return typed<bool>(
        key, [](const QJsonValue& v) { return v.isBool(); }, [](const QJsonValue& v) { return v.toBool(); });
}

std::optional<QJsonArray> JsonFields::array(const char* key)
{
    return typed<QJsonArray>(
        key, [](const QJsonValue& v) { return v.isArray(); }, [](const QJsonValue& v) { return v.toArray(); });
}

std::optional<QJsonObject> JsonFields::object(const char* key)
{
    return typed<QJsonObject>(
        key, [](const QJsonValue& v) { return v.isObject(); }, [](const QJsonValue& v) { return v.toObject(); });
}

} // namespace vt
