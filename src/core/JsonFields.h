#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vt {

// The typed fields of one JSON object, read strictly: a missing or null field
// is absent, and a field of another type is absent too and spoils the object
// (`usable()` turns false), so a reader decides once whether to trust it.
class JsonFields {
public:
    explicit JsonFields(QJsonObject object) : m_object(std::move(object)) {}

    std::optional<QString> text(const char* key);
    std::optional<double> number(const char* key);
    // A whole number that fits 64 bits.
    std::optional<qint64> integer(const char* key);
    std::optional<bool> boolean(const char* key);
    std::optional<QJsonArray> array(const char* key);
    std::optional<QJsonObject> object(const char* key);

    bool usable() const { return m_usable; }

private:
    // The field when present and not null.
    std::optional<QJsonValue> present(const char* key) const;
    template <class T, class Test, class Read>
    std::optional<T> typed(const char* key, Test test, Read read);

    QJsonObject m_object;
    bool m_usable = true;
};

} // namespace vt
