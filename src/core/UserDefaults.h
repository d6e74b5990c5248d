#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace vt {

// The user's settings. Values come back from the settings file as text, so
// reads are loose: a Boolean from a Boolean or "true"/"yes"/"1", a number from
// a number or numeric text. A map is stored as one value, never as key paths.
// Safe to use from any thread: secure-store flags are read off the main one.
class UserDefaults {
public:
    // The standard store: organisation and application "Versetide".
    UserDefaults();
    // A store in its own INI file (tests, tools).
    explicit UserDefaults(const QString& iniPath);
    ~UserDefaults();

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    static UserDefaults& standard();

    bool contains(const QString& key) const;
    QVariant object(const QString& key) const;

    // Text, or a number written as text; nothing for other values.
    std::optional<QString> string(const QString& key) const;
    // False when absent or not a Boolean.
    bool boolean(const QString& key) const;
    std::optional<bool> optionalBoolean(const QString& key) const;
    // 0 when absent or not numeric.
    double number(const QString& key) const;
    std::optional<double> optionalNumber(const QString& key) const;
    // Empty when absent or not a map.
    QVariantMap map(const QString& key) const;

    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    QString fileName() const;

private:
    mutable QMutex m_lock;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace vt
