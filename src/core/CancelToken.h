#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace vt {

class CancelState : public QObject {
    Q_OBJECT
public:
    std::atomic<bool> flag{false};

signals:
    void cancelled();
};

// A shared cancellation flag. Copies share one state; cancel() is sticky and
// fires every subscriber once.
class CancelToken {
public:
    CancelToken();

    void cancel() const;
    bool isCancelled() const;
    // Throws vt::Cancelled once cancelled.
    void throwIfCancelled() const;

    // Runs `action` in `context`'s thread when cancelled; at once if it already is.
    QMetaObject::Connection onCancel(QObject* context, std::function<void()> action) const;

    // The state object, for awaiting its cancelled() signal.
    CancelState* state() const { return m_state.get(); }

private:
    std::shared_ptr<CancelState> m_state;
};

} // namespace vt
