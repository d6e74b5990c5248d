#pragma once

#include "SettingsServices.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace vt {

class DefaultPlayerSettings;
class SettingsChoices;
class SettingsDisclosure;
class SettingsToggle;

// The "Startup" group: the launch-at-login switch, the approval note and its
// button, the last error, and what happens when the player appears.
class StartupSettings : public QWidget {
    Q_OBJECT
public:
    StartupSettings(SettingsLaunchAtLogin& launchAtLogin, QWidget* parent = nullptr);

    SettingsToggle* launchToggle() const { return m_toggle; }
    QLabel* approvalNote() const { return m_approvalNote; }
    QPushButton* openLoginItemsButton() const { return m_openLoginItems; }
    QLabel* errorNote() const { return m_errorNote; }
    SettingsDisclosure* playerAppears() const { return m_disclosure; }

    void sync();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingsLaunchAtLogin& m_launchAtLogin;
    SettingsToggle* m_toggle;
    QLabel* m_approvalNote;
    QPushButton* m_openLoginItems;
    QLabel* m_errorNote;
    SettingsDisclosure* m_disclosure;
    QWidget* m_watchedWindow = nullptr;
};

// The General page: startup, where the application shows itself, the
// settings window's glass look, and the music player.
class GeneralSettings : public QWidget {
    Q_OBJECT
public:
    explicit GeneralSettings(const SettingsServices& services, QWidget* parent = nullptr);

    StartupSettings* startup() const { return m_startup; }
    SettingsChoices* visibilityChoice() const { return m_visibility; }
    SettingsToggle* liquidGlassToggle() const { return m_liquidGlass; }
    DefaultPlayerSettings* defaultPlayer() const { return m_defaultPlayer; }

    void sync();

private:
    SettingsServices m_services;
    StartupSettings* m_startup = nullptr;
    SettingsChoices* m_visibility = nullptr;
    SettingsToggle* m_liquidGlass = nullptr;
    DefaultPlayerSettings* m_defaultPlayer;
};

} // namespace vt
