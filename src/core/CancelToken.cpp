/*
 * Implements a sticky flag shared by a token's copies, with a signal that tells subscribers.
 */
#include "CancelToken.h"

#include "UserError.h"

namespace vt {

CancelToken::CancelToken() : m_state(std::make_shared<CancelState>())
{
}

void CancelToken::cancel() const
{
    // exchange() returns the old value, so among concurrent callers only the first emits.
    if (!m_state->flag.exchange(true)) {
        emit m_state->cancelled();
    }
}

bool CancelToken::isCancelled() const
{
    return m_state->flag.load();
}

void CancelToken::throwIfCancelled() const
{
    if (isCancelled()) {
        throw Cancelled();
    }
}

QMetaObject::Connection CancelToken::onCancel(QObject* context, std::function<void()> action) const
{
    // Here the action runs in the calling thread, and the returned connection is empty.
    if (isCancelled()) {
        action();
        return {};
    }
    return QObject::connect(m_state.get(), &CancelState::cancelled, context, std::move(action),
                            Qt::SingleShotConnection);
}

} // namespace vt
