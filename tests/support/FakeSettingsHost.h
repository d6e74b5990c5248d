/*
 * Stands in for the models behind the settings pages, so that a test can drive a page and read
 * back what it asked for. In the settings host, a setter that changes one field goes through
 * write(), which logs, stores and then emits changed(); a request without a field goes through
 * record(), which only logs. The presence and the login item keep their own lists. A login change
 * spans two calls: setEnabled() opens it and the test closes it with complete().
 */
#pragma once

// Header only: the settings interfaces live in vt_settings, which only the
// settings tests link.

#include "settings/SettingsHost.h"
#include "settings/SettingsLaunchAtLogin.h"
#include "settings/SettingsPresence.h"

#include <QStringList>

namespace vt::test {

// A model for the settings pages: plain fields, every write recorded as
// "member=value" (a preference under its setting's name) and announced at
// once.
class FakeSettingsHost final : public SettingsHost {
public:
    // The stored preferences as the model starts with them, but the word style.
    StoredPlayerSettings stored = [] {
        StoredPlayerSettings values;
        // With this style wordByWordEnabled() is true until something changes it.
        values.lyricsAnimation = LyricsAnimation::word;
        return values;
    }();
    PlayerLayoutMode layoutValue = PlayerLayoutMode::full;
    bool showLyricsValue = true;
    bool mediaControlsValue = true;
    bool pinnedValue = true;
    std::optional<MusicSnapshot> snapshotValue;
    double fontScaleValue = 1;
    QString diagnosticValue =
        QStringLiteral("Add a publishable key to connect Spicy Lyrics.\nTiming: staticText · 0 timed lines");
    QString artworkStatusValue = QStringLiteral("Waiting for artwork");
    bool usesLyricsBackendValue = false;
    // Set by the test alone: saveSpicyKey() and removeSpicyKey() leave it as it is.
    bool spicyKeySavedValue = false;

    QStringList writes;

    // Changes a field as the model would by itself, and announces it.
    template <class T>
    void change(T& field, T value)
    {
        // Not added to writes, and announced even when the value is the same. Both arguments must
        // have one type: change(host.fontScaleValue, 2.0) compiles, but with 2 the deduction of T
        // fails.
        field = value;
        emit changed();
    }

    const StoredPlayerSettings& preferences() const override { return stored; }
    void assign(Setting setting, const StoredPlayerSettings& values) override
    {
        stored.assign(setting, values);
        QString value;
        // Reads the value back after the assignment; the field's own type picks the shown()
        // overload: bool, double, or rawValue() for the rest.
        stored.visit(setting, [&value](const auto& field) { value = shown(field); });
        writes.append(StoredPlayerSettings::name(setting) + u'=' + value);
        emit changed();
    }
    void enable() override { write("enable", QStringLiteral("true"), stored.directIntegration, true); }
    PlayerLayoutMode effectiveLayoutMode() const override { return layoutValue; }
    void selectLayout(PlayerLayoutMode mode) override { write("selectLayout", rawValue(mode), layoutValue, mode); }
    bool showLyrics() const override { return showLyricsValue; }
    void setShowLyrics(bool value) override { write("showLyrics", text(value), showLyricsValue, value); }
    bool mediaControlsVisible() const override { return mediaControlsValue; }
    void setMediaControlsVisible(bool value) override
    {
        write("mediaControlsVisible", text(value), mediaControlsValue, value);
    }
    bool pinned() const override { return pinnedValue; }
    void setPinned(bool value) override { write("pinned", text(value), pinnedValue, value); }

    const std::optional<MusicSnapshot>& snapshot() const override { return snapshotValue; }
    bool wordByWordEnabled() const override { return stored.lyricsAnimation != LyricsAnimation::line; }
    void setWordByWordEnabled(bool value) override
    {
        // The log gets the boolean and the field gets the style: false logs
        // "wordByWordEnabled=false" and stores line, after which the getter gives false.
        write("wordByWordEnabled", text(value), stored.lyricsAnimation,
              value ? LyricsAnimation::word : LyricsAnimation::line);
    }
    double cinemaFontScale() const override { return fontScaleValue; }
    void setCinemaFontScale(double value) override
    {
        // QString::number keeps six significant digits by default, so 1.25 is logged as "1.25" and
        // 1.0 as "1".
        write("cinemaFontScale", QString::number(value), fontScaleValue, value);
    }
    QString lyricsDiagnosticStatus() const override { return diagnosticValue; }
    void reloadLyrics(bool forceCatalogRefresh) override { record("reloadLyrics", text(forceCatalogRefresh)); }
    QString artworkStatus() const override { return artworkStatusValue; }
    void reloadArtwork() override { record("reloadArtwork", QString()); }
    bool usesLyricsBackend() const override { return usesLyricsBackendValue; }
    bool spicyKeySaved() const override { return spicyKeySavedValue; }
    // The key itself is never recorded, only its length.
    void saveSpicyKey(const QString& key) override
    {
        savedKeys.append(key);
        record("saveSpicyKey", QString::number(key.size()));
    }
    void removeSpicyKey() override { record("removeSpicyKey", QString()); }
    // A read, not a write: counted apart.
    void refreshSpicyKeyStatus() override { ++keyStatusRefreshes; }
    void setSpicyTrackLink(const QString& link) override { record("setSpicyTrackLink", link); }

    // The keys as given, in call order; writes has only "saveSpicyKey=" and the length.
    QStringList savedKeys;
    int keyStatusRefreshes = 0;

private:
    // Changes no field and emits nothing; a test that wants the page to see a result sets the
    // field with change().
    void record(const char* member, const QString& shown) { writes.append(QString::fromLatin1(member) + u'=' + shown); }

    static QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString shown(bool value) { return text(value); }
    static QString shown(double value) { return QString::number(value); }
    template <class E>
    static QString shown(E value)
    {
        return rawValue(value);
    }

    template <class T>
    void write(const char* member, const QString& shown, T& field, T value)
    {
        // The entry and the new value are both in place before the signal, so a directly connected
        // slot sees them. Equal values are not filtered: setPinned(true) on a pinned host still
        // logs and emits.
        writes.append(QString::fromLatin1(member) + u'=' + shown);
        field = value;
        emit changed();
    }
};

// Where the application shows itself; records every assignment.
class FakeSettingsPresence final : public SettingsPresence {
public:
    Location value = Location::both;
    QList<Location> assignments;

    Location location() const override { return value; }
    void setLocation(Location location) override
    {
        // Setting the present location again is also recorded and announced.
        assignments.append(location);
        value = location;
        emit locationChanged();
    }
};

// A scripted login item: a change starts when asked and ends when the test
// completes it; the system's status is what the test says it is.
class ScriptedLaunchAtLogin final : public SettingsLaunchAtLogin {
public:
    // The test may set this at any time; status() follows only after refreshStatus() or
    // complete().
    Status systemStatus = Status::notRegistered;
    QList<bool> requests;
    int refreshes = 0;
    int openedLoginItems = 0;

    explicit ScriptedLaunchAtLogin(Status initial = Status::notRegistered) : systemStatus(initial), m_status(initial) {}

    Status status() const override { return m_status; }
    bool changing() const override { return m_changing; }
    std::optional<QString> error() const override { return m_error; }

    void setEnabled(bool on) override
    {
        // A request during a change is dropped: setEnabled(true) and then setEnabled(false) leave
        // one entry, true, in requests.
        if (m_changing) {
            return;
        }
        requests.append(on);
        m_changing = true;
        m_error.reset();
        emit changed();
    }
    // Ends the running change: the system now reports `status`.
    void complete(Status status, std::optional<QString> error = std::nullopt)
    {
        // Both statuses are set, so a refresh afterwards finds no difference and emits nothing.
        // The changing flag falls before the signal, so that a slot may start the next change.
        systemStatus = status;
        m_status = status;
        m_error = std::move(error);
        m_changing = false;
        emit changed();
    }
    void refreshStatus() override
    {
        ++refreshes;
        // Emits just when the status differs, and leaves a running change and its error alone.
        if (systemStatus != m_status) {
            m_status = systemStatus;
            emit changed();
        }
    }
    void openLoginItems() override { ++openedLoginItems; }

private:
    Status m_status;
    bool m_changing = false;
    std::optional<QString> m_error;
};

} // namespace vt::test
