#pragma once

#include "SettingsServices.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace vt {

class AdvancedLyricsConnection;
class SettingsLink;

// The About page: the application and its version, what kind of program it
// is, the services and components behind it with their pages, support, and
// the advanced lyrics connection.
class AboutSettings : public QWidget {
    Q_OBJECT
public:
    struct Version {
        std::optional<QString> shortVersion;
        std::optional<QString> build;
    };

    explicit AboutSettings(const SettingsServices& services, QWidget* parent = nullptr);

    // "Version 1.2 · Build 7"; "Development" and "—" stand in for what is
    // missing.
    static QString versionLine(const Version& version);
    // This program's version and build number.
    static Version applicationVersion();

    QLabel* versionLabel() const { return m_version; }
    const QList<SettingsLink*>& links() const { return m_links; }
    SettingsLink* link(const QString& title) const;
    AdvancedLyricsConnection* lyricsConnection() const { return m_connection; }

private:
    SettingsLink* addLink(const QString& title, const QUrl& url, UrlOpener* opener);

    QLabel* m_version;
    QList<SettingsLink*> m_links;
    AdvancedLyricsConnection* m_connection;
};

} // namespace vt
