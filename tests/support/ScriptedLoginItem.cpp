/*
 * Answers login item calls from fields the test sets. A call is logged before it can throw, so a
 * refused one is still recorded and leaves the status unchanged.
 */
#include "ScriptedLoginItem.h"

#include "core/UserError.h"

#include <QCoroSignal>

namespace vt::test {

LoginItemStatus ScriptedLoginItem::status() const
{
    ++statusReads;
    return current;
}

void ScriptedLoginItem::registerItem()
{
    calls.append(QStringLiteral("register"));
    if (registerFailure) {
        throw UserError(*registerFailure);
    }
    current = afterRegister;
}

QCoro::Task<void> ScriptedLoginItem::unregisterItem()
{
    calls.append(QStringLiteral("unregister"));
    if (holdUnregister) {
        m_holding = true;
        // Suspends until release() emits the signal. An earlier emission is not remembered, so
        // release only once holding() is true.
        co_await qCoro(this, &ScriptedLoginItem::released);
        m_holding = false;
    }
    if (unregisterFailure) {
        throw UserError(*unregisterFailure);
    }
    current = afterUnregister;
}

bool ScriptedLoginItem::openFolder()
{
    calls.append(QStringLiteral("openFolder"));
    return true;
}

void ScriptedLoginItem::release()
{
    emit released();
}

} // namespace vt::test
