#pragma once

#include <QObject>

#include <memory>

namespace vt {

// The system's sleep and wake. On Linux this is logind's PrepareForSleep
// signal on the system bus; without a system bus or logind it never fires.
class PowerEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The desktop's own source.
    static std::unique_ptr<PowerEvents> system(QObject* parent = nullptr);

signals:
    void willSleep();
    void didWake();
};

} // namespace vt
