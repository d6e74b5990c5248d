#pragma once

#include <QCoroTask>

namespace vt {

// Where the login item stands, with the numbers the system gives them.
enum class LoginItemStatus { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

// The application's entry among the programs the desktop starts at login.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;

    virtual LoginItemStatus status() const = 0;
    // Both throw a UserError whose message says why the system refused.
    virtual void registerItem() = 0;
    virtual QCoro::Task<void> unregisterItem() = 0;
    // Shows the user where the login items live; false when nothing opened it.
    virtual bool openFolder() = 0;
};

} // namespace vt
