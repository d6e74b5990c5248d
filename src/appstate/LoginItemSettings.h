#pragma once

#include "platform/LoginItemService.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace vt {

// The state behind the "Launch at Login" switch: the last status read, a
// change under way, and the last failure. Observers hear only real changes.
// Main thread only.
class LoginItemSettings : public QObject {
    Q_OBJECT
public:
    static constexpr const char* failurePrefix = "Could not update Launch at Login: ";

    // Reads the service's status once.
    explicit LoginItemSettings(std::shared_ptr<LoginItemService> service, QObject* parent = nullptr);

    LoginItemService& service() const { return *m_service; }
    LoginItemStatus status() const { return m_status; }
    // The settings page may store a fresh read.
    void setStatus(LoginItemStatus status);
    bool changing() const { return m_changing; }
    const std::optional<QString>& error() const { return m_error; }

    // Registers or unregisters as needed; never fails to the caller, and a
    // request while one runs is ignored.
    QCoro::Task<void> setEnabled(bool on);

signals:
    void statusChanged();
    void changingChanged();
    void errorChanged();

private:
    static QCoro::Task<void> change(QPointer<LoginItemSettings> self, std::shared_ptr<LoginItemService> service,
                                    bool on);
    void setChanging(bool changing);
    void setError(const std::optional<QString>& error);

    std::shared_ptr<LoginItemService> m_service;
    LoginItemStatus m_status;
    bool m_changing = false;
    std::optional<QString> m_error;
};

} // namespace vt
