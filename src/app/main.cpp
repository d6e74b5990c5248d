#include "core/Clock.h"
#include "core/UserDefaults.h"
#include "model/EngineServices.h"
#include "model/LiveServices.h"
#include "model/PlayerModel.h"
#include "platform/NetworkMonitor.h"
#include "platform/PowerEvents.h"

#include <QApplication>

// A build for screenshots may start idle: -DVT_IDLE_PREVIEW=1.
#ifndef VT_IDLE_PREVIEW
#define VT_IDLE_PREVIEW 0
#endif

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Versetide"));
    QApplication::setApplicationName(QStringLiteral("Versetide"));
    QApplication::setApplicationVersion(QStringLiteral("1.2"));
    QApplication::setQuitOnLastWindowClosed(false);

    vt::LiveServices live;
    const auto power = vt::PowerEvents::system();
    const auto network = vt::NetworkMonitor::system();
    vt::PlayerModel model(vt::engineServices(live), vt::UserDefaults::standard(), vt::Clock::system());

    vt::StartupOptions options;
    options.arguments = QApplication::arguments();
    options.idlePreviewKey = VT_IDLE_PREVIEW != 0;
    options.power = power.get();
    options.network = network.get();
    model.start(options);

    return QApplication::exec();
}
