#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

namespace vt {

// The user's settings. Values come back from the settings file as text, so
// reads are loose: a Boolean from a Boolean or "true"/"yes"/"1", a number from
// a number or numeric text. A map is stored as one value, never as key paths.
// Safe to use from any thread: secure-store flags are read off the main one.
//
// A settings file that is there but is not a regular file (a FIFO, a device,
// a folder, or a link to one) is never opened: reading a FIFO would block for
// good, and saving would replace what the link points at. The store then
// starts from the defaults and keeps its values in memory until it ends.
//
// A save never waits on the file: when it cannot be made at once (its lock is
// held, a link that leads nowhere, a folder or file that may not be written)
// it is given up, said once in the log with the path and why, and the changes
// are kept; a later save writes them with its own.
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
    // False once the file was refused: values live in memory only.
    bool isPersistent() const;

private:
    // Moves every value into memory and stops using the file.
    void keepInMemory(const QString& reason);
    // Before a save: false once the file has been refused.
    bool usesFile();
    // Writes the waiting changes when the file can be written at once.
    void save();
    void saveFailed(const QString& reason);
    // A change not yet in the file: nothing for a removal.
    struct Change {
        QString key;
        std::optional<QVariant> value;
    };
    // The waiting change that answers for `key`, if any.
    const Change* waiting(const QString& key) const;

    mutable QMutex m_lock;
    QString m_fileName;
    // Null while the values live in memory.
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_memory;
    // Changes whose save was given up, in the order they were made.
    std::vector<Change> m_waiting;
    // Why the last save failed, told once; empty after a save.
    QString m_saveFailure;
};

} // namespace vt
