#pragma once

#include "SettingsLaunchAtLogin.h"

#include "appstate/LoginItemSettings.h"

#include <memory>

namespace vt {

class LoginItemService;

// The launch-at-login state of one General page: the application's login
// item settings over a login item service, created when the page is, so each
// new page reads the status afresh.
class SettingsLaunchAtLoginAdapter final : public SettingsLaunchAtLogin {
    Q_OBJECT
public:
    explicit SettingsLaunchAtLoginAdapter(std::shared_ptr<LoginItemService> service, QObject* parent = nullptr);

    Status status() const override;
    bool changing() const override;
    std::optional<QString> error() const override;
    void setEnabled(bool on) override;
    void refreshStatus() override;
    void openLoginItems() override;

    LoginItemSettings& settings() { return m_settings; }

private:
    LoginItemSettings m_settings;
};

} // namespace vt
