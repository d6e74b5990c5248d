#pragma once

#include <QObject>

#include <memory>

namespace vt {

// Deletes through the event loop, so an object may be released from inside
// one of its own signals, as a coroutine resumed by that signal does.
struct DeferredDelete {
    void operator()(QObject* object) const
    {
        if (object) {
            object->deleteLater();
        }
    }
};

template <class T>
using DeferredPtr = std::unique_ptr<T, DeferredDelete>;

} // namespace vt
