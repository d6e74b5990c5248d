#pragma once

#include "SettingsServices.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace vt {

class SettingsGroup;
class SettingsRow;
class SpotifastConnectionSettings;
class SpotifyConnectionSettings;
class Workspace;

// A service's icon, name and one line about how it connects.
class SettingsServiceSummary : public QWidget {
    Q_OBJECT
public:
    SettingsServiceSummary(const QString& name, const QString& symbol, const QString& detail,
                           const Workspace* workspace = nullptr, QWidget* parent = nullptr);
};

// The Integrations page: how each music service connects, the Spotify and
// Spotifast cards, and which connection feeds the player right now.
class IntegrationSettings : public QWidget {
    Q_OBJECT
public:
    // The services heard only through the desktop's media session, in order.
    static QStringList nowPlayingServices();

    explicit IntegrationSettings(const SettingsServices& services, QWidget* parent = nullptr);

    // The page's cards, top to bottom.
    const QList<QWidget*>& cards() const { return m_cards; }
    SpotifyConnectionSettings* spotify() const { return m_spotify; }
    SpotifastConnectionSettings* spotifast() const { return m_spotifast; }
    SettingsRow* currentConnectionRow() const { return m_currentConnection; }
    QLabel* controlNote() const { return m_controls; }

    void sync();

private:
    void addCard(QWidget* card);

    SettingsServices m_services;
    QList<QWidget*> m_cards;
    SpotifyConnectionSettings* m_spotify = nullptr;
    SpotifastConnectionSettings* m_spotifast = nullptr;
    SettingsRow* m_currentConnection = nullptr;
    QLabel* m_controls = nullptr;
};

} // namespace vt
