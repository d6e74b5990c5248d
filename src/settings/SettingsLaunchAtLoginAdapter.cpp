/*
 * Presents a LoginItemSettings object through the SettingsLaunchAtLogin interface. Reads and
 * changes go to the settings object, while refreshing and opening the folder reach through it to
 * the service. Its separate change signals all come out as changed().
 */
#include "SettingsLaunchAtLoginAdapter.h"

#include "platform/LoginItemService.h"

namespace vt {

SettingsLaunchAtLoginAdapter::SettingsLaunchAtLoginAdapter(std::shared_ptr<LoginItemService> service, QObject* parent)
    : SettingsLaunchAtLogin(parent), m_settings(std::move(service))
{
    // One loop can connect all three because the signals share a type; a listener has to read
    // status, changing and error again, as changed() does not say which one moved.
    for (const auto signal :
         {&LoginItemSettings::statusChanged, &LoginItemSettings::changingChanged, &LoginItemSettings::errorChanged}) {
        connect(&m_settings, signal, this, &SettingsLaunchAtLogin::changed);
    }
}

SettingsLaunchAtLogin::Status SettingsLaunchAtLoginAdapter::status() const
{
    switch (m_settings.status()) {
    case LoginItemStatus::notRegistered:
        return Status::notRegistered;
    case LoginItemStatus::enabled:
        return Status::enabled;
    case LoginItemStatus::requiresApproval:
        return Status::requiresApproval;
    case LoginItemStatus::notFound:
        return Status::notFound;
    }
    // Reached only by a value outside the four cases above.
    return Status::notFound;
}

bool SettingsLaunchAtLoginAdapter::changing() const
{
    return m_settings.changing();
}

std::optional<QString> SettingsLaunchAtLoginAdapter::error() const
{
    return m_settings.error();
}

void SettingsLaunchAtLoginAdapter::setEnabled(bool on)
{
    // Returns at once; the switch follows the status read back at the end.
    m_settings.setEnabled(on);
}

void SettingsLaunchAtLoginAdapter::refreshStatus()
{
    // The status is read from the service and stored in the settings object, which is where
    // status() looks.
    m_settings.setStatus(m_settings.service().status());
}

void SettingsLaunchAtLoginAdapter::openLoginItems()
{
    m_settings.service().openFolder();
}

} // namespace vt
