#pragma once

#include <QObject>

#include <memory>

namespace vt {

// Reports whether the machine can reach the network, each time that changes
// and once when first known.
class NetworkMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Qt's reachability information; silent where no backend is available.
    static std::unique_ptr<NetworkMonitor> system(QObject* parent = nullptr);

signals:
    void pathChanged(bool online);
};

} // namespace vt
