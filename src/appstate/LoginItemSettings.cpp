/*
 * Runs the switch for launching at login against a LoginItemService. setEnabled() starts the
 * coroutine change(), which marks the change as running, calls the service, records a failure as
 * text and then reads the status back. The three setters signal only when their value differs, so
 * the steps can call them freely.
 */
#include "LoginItemSettings.h"

#include "core/Logging.h"
#include "core/UserError.h"

namespace vt {

namespace {

QString failure(const QString& reason)
{
    return QString::fromLatin1(LoginItemSettings::failurePrefix) + reason;
}

// Rethrowing is the only way to look inside an exception_ptr; the last handler covers thrown
// values that are no std::exception.
QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UserError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

} // namespace

LoginItemSettings::LoginItemSettings(std::shared_ptr<LoginItemService> service, QObject* parent)
    : QObject(parent), m_service(std::move(service)), m_status(m_service->status())
{
}

void LoginItemSettings::setStatus(LoginItemStatus status)
{
    if (status != m_status) {
        m_status = status;
        emit statusChanged();
    }
}

void LoginItemSettings::setChanging(bool changing)
{
    if (changing != m_changing) {
        m_changing = changing;
        emit changingChanged();
    }
}

void LoginItemSettings::setError(const std::optional<QString>& error)
{
    if (error != m_error) {
        m_error = error;
        emit errorChanged();
    }
}

QCoro::Task<void> LoginItemSettings::setEnabled(bool on)
{
    // The coroutine is static and gets a QPointer and its own share of the service, because this
    // object may be destroyed while it is suspended.
    return change(QPointer<LoginItemSettings>(this), m_service, on);
}

QCoro::Task<void> LoginItemSettings::change(QPointer<LoginItemSettings> self, std::shared_ptr<LoginItemService> service,
                                            bool on)
{
    if (self->m_changing) {
        co_return;
    }
    self->setChanging(true);
    self->setError(std::nullopt);
    std::exception_ptr error;
    const LoginItemStatus before = service->status();
    if (on) {
        // An item waiting for approval is already registered, so switching on leaves it alone.
        if (before != LoginItemStatus::enabled && before != LoginItemStatus::requiresApproval) {
            try {
                service->registerItem();
            } catch (...) {
                error = std::current_exception();
            }
        }
    } else if (before != LoginItemStatus::notRegistered) {
        try {
            QCoro::Task<void> unregistering = service->unregisterItem();
            co_await std::move(unregistering);
        } catch (...) {
            error = std::current_exception();
        }
        // The owner may have gone during the wait. Registering has no such wait, so that branch
        // needs no check.
        if (!self) {
            co_return;
        }
    }
    if (error) {
        const QString reason = describe(error);
        qCWarning(vtAppstate) << "launch at login could not be changed:" << reason;
        self->setError(failure(reason));
    }
    // The service is asked again, also after a failure, so the switch shows what really holds. The
    // running mark goes last: whoever hears it end finds the final status and error.
    self->setStatus(service->status());
    self->setChanging(false);
}

} // namespace vt
