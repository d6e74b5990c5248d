/*
 * Turns Qt's reachability reports into pathChanged(bool). The first report goes out from the event
 * loop after construction, which gives the caller time to connect.
 */
#include "NetworkMonitor.h"

#include <QNetworkInformation>
#include <QTimer>

namespace vt {

namespace {

bool isOnline(QNetworkInformation::Reachability reachability)
{
    // Reaching only the local network or site, or an unknown state, counts as offline.
    return reachability == QNetworkInformation::Reachability::Online;
}

class QtNetworkMonitor final : public NetworkMonitor {
    Q_OBJECT
public:
    explicit QtNetworkMonitor(QObject* parent) : NetworkMonitor(parent)
    {
        // Without a backend nothing is connected, so pathChanged is not emitted.
        if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
            return;
        }
        QNetworkInformation* information = QNetworkInformation::instance();
        connect(information, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) { emit pathChanged(isOnline(reachability)); });
        // The first report only tells the current state.
        QTimer::singleShot(0, this, [this, information] { emit pathChanged(isOnline(information->reachability())); });
    }
};

} // namespace

std::unique_ptr<NetworkMonitor> NetworkMonitor::system(QObject* parent)
{
    return std::make_unique<QtNetworkMonitor>(parent);
}

} // namespace vt

#include "NetworkMonitor.moc"
