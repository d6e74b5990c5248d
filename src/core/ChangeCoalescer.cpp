#include "ChangeCoalescer.h"

#include <QMetaObject>

namespace vt {

ChangeCoalescer::ChangeCoalescer(std::function<void()> handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
}

void ChangeCoalescer::schedule()
{
    if (m_pending) {
        return;
    }
    m_pending = true;
    QMetaObject::invokeMethod(this, &ChangeCoalescer::flush, Qt::QueuedConnection);
}

void ChangeCoalescer::flush()
{
    // A flush by hand leaves the queued call with nothing to do.
    if (!m_pending) {
        return;
    }
    m_pending = false;
    if (m_handler) {
        m_handler();
    }
}

} // namespace vt
