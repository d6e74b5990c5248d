/*
 * Builds the General settings page from whichever services it is given and keeps the controls in
 * step with them. A user's action goes out to a service, the service's change signal comes back,
 * and sync() sets the control from the service's state, so the service and not the widget holds
 * the truth. The startup group works the same way for launch at login, and also asks for a fresh
 * status when it is shown or its window is activated. Both constructors end with sync(), which
 * fills the widgets for the first time.
 */
#include "GeneralSettings.h"

#include "DefaultPlayerSettings.h"
#include "LiquidGlassSetting.h"
#include "SettingsAppearance.h"
#include "SettingsCard.h"
#include "SettingsChoices.h"
#include "SettingsDisclosure.h"
#include "SettingsLaunchAtLoginAdapter.h"
#include "SettingsPresenceAdapter.h"
#include "SettingsRow.h"
#include "SettingsSwitch.h"
#include "SettingsText.h"

#include "core/PlatformWording.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vt {

using Status = SettingsLaunchAtLogin::Status;
using Location = SettingsPresence::Location;

// Keeps a reference to the service, which must stay alive for as long as this widget can be shown
// or synced.
StartupSettings::StartupSettings(SettingsLaunchAtLogin& launchAtLogin, QWidget* parent)
    : QWidget(parent), m_launchAtLogin(launchAtLogin)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(QStringLiteral("Startup"));
    layout->addWidget(group);

    m_toggle = new SettingsToggle(QStringLiteral("Launch at Login"), PlatformWording::launchAtLoginDetail());
    group->addWidget(m_toggle);
    // The switch is set from status(), not from the requested value. If the status still reads as
    // off after setEnabled(true), the switch goes back to off; if changing() is true, it stays
    // disabled until a later sync().
    connect(m_toggle, &SettingsToggle::toggledByUser, this, [this](bool on) {
        m_launchAtLogin.setEnabled(on);
        // The switch follows the status read back when the change ends.
        sync();
    });

    m_approvalNote = SettingsText::note(PlatformWording::loginApprovalNote());
    group->addWidget(m_approvalNote);
    m_openLoginItems = new QPushButton(PlatformWording::openLoginItems());
    // In a QDialog, Enter can trigger an auto-default button. Turning that off keeps Enter pressed
    // elsewhere from opening the login items.
    m_openLoginItems->setAutoDefault(false);
    m_openLoginItems->setFont(SettingsAppearance::font(13));
    m_openLoginItems->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_openLoginItems, &QPushButton::clicked, this, [this] { m_launchAtLogin.openLoginItems(); });
    group->addWidget(m_openLoginItems);

    m_errorNote = SettingsText::note(QString());
    group->addWidget(m_errorNote);

    auto* appears = new QWidget;
    auto* appearsLayout = new QVBoxLayout(appears);
    appearsLayout->setContentsMargins(0, 6, 0, 0);
    appearsLayout->addWidget(SettingsText::note(QStringLiteral(
        "Opening Versetide shows the player. Hide when nothing is playing applies after playback starts.")));
    m_disclosure = new SettingsDisclosure(QStringLiteral("When the player appears"), appears);
    group->addWidget(m_disclosure);

    connect(&m_launchAtLogin, &SettingsLaunchAtLogin::changed, this, &StartupSettings::sync);
    sync();
}

void StartupSettings::sync()
{
    const Status status = m_launchAtLogin.status();
    // Waiting for approval counts as on, because the request has been made; the note and button
    // below then show what remains to be done. Other statuses show the switch as off.
    m_toggle->showValue(status == Status::enabled || status == Status::requiresApproval);
    // Disabled while a change is running, so the user cannot start a second one on top of it.
    m_toggle->switchControl()->setEnabled(!m_launchAtLogin.changing());
    const bool approval = status == Status::requiresApproval;
    m_approvalNote->setVisible(approval);
    m_openLoginItems->setVisible(approval);
    const std::optional<QString> error = m_launchAtLogin.error();
    m_errorNote->setText(error.value_or(QString()));
    // Visibility follows the presence of an error, so a sync() after the error is gone both
    // empties and hides the note.
    m_errorNote->setVisible(error.has_value());
}

void StartupSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The approval may have been given elsewhere while the window was away.
    QWidget* top = window();
    // The window is looked up here because the widget has no parent window yet while it is being
    // built. Showing again in the same window installs nothing new; after a move to another window
    // the filter moves along.
    if (top != m_watchedWindow) {
        if (m_watchedWindow) {
            m_watchedWindow->removeEventFilter(this);
        }
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    m_launchAtLogin.refreshStatus();
}

bool StartupSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowActivate) {
        m_launchAtLogin.refreshStatus();
    }
    // Returning false lets the event continue to the window, which is only being observed.
    return false;
}

GeneralSettings::GeneralSettings(const SettingsServices& services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(26);

    // The shell's services, seen the way the page uses them.
    if (!m_services.launchAtLogin && m_services.loginItem) {
        // An adapter is made only when no ready service was passed in. It goes into this page's
        // own copy of the services, and the page owns it as its QObject parent.
        m_services.launchAtLogin = new SettingsLaunchAtLoginAdapter(m_services.loginItem, this);
    }
    if (!m_services.presence && m_services.appPresence) {
        m_services.presence = new SettingsPresenceAdapter(*m_services.appPresence, this);
    }

    // Without a service the group is left out and startup() returns null; the two groups below
    // follow the same pattern.
    if (m_services.launchAtLogin) {
        m_startup = new StartupSettings(*m_services.launchAtLogin);
        layout->addWidget(m_startup);
    }

    if (m_services.presence) {
        auto* visibility = new SettingsGroup(QStringLiteral("App visibility"));
        visibility->addWidget(
            new SettingsRow(QStringLiteral("Show Versetide in"), QStringLiteral("Choose where you access the app.")));
        m_visibility = new SettingsChoices(
            QStringLiteral("Show Versetide in"),
            {
                {QVariant::fromValue(Location::menuBar), PlatformWording::menuBarOnly(),
                 QStringLiteral("menubar.rectangle")},
                {QVariant::fromValue(Location::dock), PlatformWording::dockOnly(), QStringLiteral("dock.rectangle")},
                {QVariant::fromValue(Location::both), QStringLiteral("Both"), QStringLiteral("rectangle.on.rectangle")},
            },
            nullptr, services.frameClock, services.workspace);
        visibility->addWidget(m_visibility);
        visibility->addWidget(SettingsText::note(PlatformWording::presenceNote()));
        layout->addWidget(visibility);
        // Handlers use m_services, not the constructor's argument: the copy lives as long as the
        // page and holds the adapters made above.
        connect(m_visibility, &SettingsChoices::chosen, this,
                [this](const QVariant& value) { m_services.presence->setLocation(value.value<Location>()); });
        connect(m_services.presence, &SettingsPresence::locationChanged, this, &GeneralSettings::sync);
    }

    if (services.liquidGlass) {
        auto* appearance = new SettingsGroup(QStringLiteral("Settings appearance"));
        m_liquidGlass =
            new SettingsToggle(QStringLiteral("Liquid Glass settings"), PlatformWording::liquidGlassDetail());
        appearance->addWidget(m_liquidGlass);
        layout->addWidget(appearance);
        connect(m_liquidGlass, &SettingsToggle::toggledByUser, this,
                [this](bool on) { m_services.liquidGlass->setValue(on); });
        connect(services.liquidGlass, &LiquidGlassSetting::changed, this, &GeneralSettings::sync);
    }

    layout->addWidget(
        SettingsText::note(QStringLiteral("Changes apply immediately and are remembered. No Save button needed.")));

    // Gets m_services so that it sees the adapters too.
    m_defaultPlayer = new DefaultPlayerSettings(m_services);
    layout->addWidget(m_defaultPlayer);
    sync();
}

void GeneralSettings::sync()
{
    // These pointers are null when their group was not built, and that happens exactly when the
    // matching service is absent.
    if (m_visibility) {
        m_visibility->showSelection(QVariant::fromValue(m_services.presence->location()));
    }
    if (m_liquidGlass) {
        m_liquidGlass->showValue(m_services.liquidGlass->value());
    }
}

} // namespace vt
