/*
 * Turns a caught failure into one sentence to show, letting its type choose the text.
 */
#include "AutomationError.h"

namespace vt {

AutomationError::AutomationError(int code, QString message) : UserError(std::move(message)), m_code(code)
{
}

QString errorDescription(std::exception_ptr error)
{
    // The pointer must hold an exception, as rethrow_exception requires; the first matching
    // handler then picks the text.
    try {
        std::rethrow_exception(error);
    } catch (const UserError& failure) {
        return failure.message();
    } catch (const Cancelled&) {
        return QStringLiteral("The operation was cancelled.");
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("The operation couldn't be completed.");
    }
}

} // namespace vt
