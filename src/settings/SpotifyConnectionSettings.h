#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
#include <QMessageBox>
class QProgressBar;
class QPushButton;
class QToolButton;

namespace vt {

class SettingsActionButton;
class SettingsDisclosure;
class SettingsInstalledAppIcon;
class SpotifyAccount;
class Workspace;

// The Spotify card: the account's status line, a control that follows the
// sign-in (connect, cancel a sign-in under way, or the "Connected" menu with
// reconnect and disconnect), the setup explanation, and a confirmation
// before the stored login is removed.
class SpotifyConnectionSettings : public QWidget {
    Q_OBJECT
public:
    explicit SpotifyConnectionSettings(SpotifyAccount& account, const Workspace* workspace = nullptr,
                                       QWidget* parent = nullptr);
    ~SpotifyConnectionSettings() override;

    QLabel* statusLabel() const { return m_status; }
    SettingsActionButton* connectButton() const { return m_connect; }
    QWidget* progress() const { return m_progress; }
    QPushButton* cancelButton() const { return m_cancel; }
    QToolButton* connectedMenu() const { return m_connected; }
    SettingsDisclosure* setup() const { return m_setup; }
    // The disconnect confirmation while it is shown.
    QMessageBox* confirmation() const { return m_confirmation; }
    bool confirmDisconnect() const { return m_confirmation != nullptr; }

    void sync();

private:
    void askToDisconnect();

    QPointer<SpotifyAccount> m_account;
    SettingsInstalledAppIcon* m_icon;
    QLabel* m_status;
    QWidget* m_progress;
    QPushButton* m_cancel;
    QToolButton* m_connected;
    SettingsActionButton* m_connect;
    SettingsDisclosure* m_setup;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace vt
