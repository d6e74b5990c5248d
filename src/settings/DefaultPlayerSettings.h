#pragma once

#include "SettingsServices.h"

#include "playback/NativePlayerAutomation.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vt {

class SettingsChoices;
class SettingsGroup;

// The "Music player" card of the General page: the player the program
// follows, direct integration, and the Automation permission requests. On
// Linux a player counts as allowing control while its MPRIS name is on the
// session bus.
class DefaultPlayerSettings : public QWidget {
    Q_OBJECT
public:
    static inline const QString automationPaneURL =
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation");

    explicit DefaultPlayerSettings(const SettingsServices& services, QWidget* parent = nullptr);

    // Starts a permission request and returns at once.
    void requestPermission(NativePlayerAutomation::Player target);

    const QString& permissionMessage() const { return m_permissionMessage; }
    bool requestingPermission() const { return m_requesting; }

    SettingsChoices* playerChoice() const { return m_choices; }
    QPushButton* enableButton() const { return m_enable; }
    QWidget* enabledLabel() const { return m_enabledLabel; }
    // Null on the desktop, which has no pane to open.
    QPushButton* manageButton() const { return m_manage; }
    QPushButton* allowButton(NativePlayerAutomation::Player target) const;
    QLabel* permissionNote() const { return m_messageNote; }
    // Null where Apple Music can be chosen.
    QLabel* appleMusicNote() const { return m_appleMusicNote; }

    // Fills the controls from the model.
    void sync();

private:
    static QCoro::Task<void> runRequest(QPointer<DefaultPlayerSettings> card, QPointer<SettingsHost> model,
                                        NativePlayerAutomation* automation, Workspace* workspace,
                                        NativePlayerAutomation::Player target);
    void setPermissionMessage(const QString& message);
    void setRequesting(bool requesting);

    SettingsServices m_services;
    SettingsChoices* m_choices;
    QLabel* m_appleMusicNote = nullptr;
    QWidget* m_enabledLabel;
    QPushButton* m_enable;
    QPushButton* m_manage = nullptr;
    QPushButton* m_allowSpotify;
    QPushButton* m_allowMusic;
    QLabel* m_messageNote;
    QString m_permissionMessage;
    bool m_requesting = false;
    // The not-running check is under way; a second click waits for it.
    bool m_checking = false;
};

} // namespace vt
