#pragma once

#include <QObject>

#include <functional>

namespace vt {

// Collects any number of change notifications into one handler call on the
// next turn of the event loop (a zero-delay single shot), so a model that
// publishes several members one after another is read once.
class ChangeCoalescer : public QObject {
    Q_OBJECT
public:
    explicit ChangeCoalescer(std::function<void()> handler, QObject* parent = nullptr);

    // Several calls before the next turn give one handler call.
    void schedule();
    bool isPending() const { return m_pending; }
    // Runs a pending handler now.
    void flush();

private:
    std::function<void()> m_handler;
    bool m_pending = false;
};

} // namespace vt
