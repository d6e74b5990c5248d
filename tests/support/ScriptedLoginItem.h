#pragma once

#include "platform/LoginItemService.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace vt::test {

// A login item that answers as the test scripts it: its status, a refusal
// for either call, and an unregistering held open until released. Every
// call is recorded in order.
class ScriptedLoginItem final : public QObject, public LoginItemService {
    Q_OBJECT
public:
    LoginItemStatus status() const override;
    void registerItem() override;
    QCoro::Task<void> unregisterItem() override;
    bool openFolder() override;

    // Ends a held unregistering.
    void release();

    LoginItemStatus current = LoginItemStatus::notRegistered;
    // What a successful call leaves behind.
    LoginItemStatus afterRegister = LoginItemStatus::enabled;
    LoginItemStatus afterUnregister = LoginItemStatus::notRegistered;
    std::optional<QString> registerFailure;
    std::optional<QString> unregisterFailure;
    bool holdUnregister = false;

    QStringList calls;
    mutable int statusReads = 0;
    bool holding() const { return m_holding; }

signals:
    void released();

private:
    bool m_holding = false;
};

} // namespace vt::test
