/*
 * Extends the service table from LiveServices with the account's start, application lookup and the
 * last matched application. The added functions hold plain pointers, so copying the table does not
 * keep the account or workspace alive.
 */
#include "EngineServices.h"

#include "LiveServices.h"

#include "identity/SpotifyAccount.h"
#include "platform/Workspace.h"

namespace vt {

PlayerServices engineServices(LiveServices& live, const Workspace& workspace)
{
    PlayerServices services = live.services();
    SpotifyAccount* account = &live.account();
    services.startAccount = [account] { account->start(); };
    const Workspace* apps = &workspace;
    services.applicationURL = [apps](const QString& bundleIdentifier) {
        return apps->applicationURL(bundleIdentifier);
    };
    services.matchedApplication = [] { return MediaRemoteArtworkAdapter::matchedApplication(); };
    return services;
}

PlayerServices engineServices(LiveServices& live)
{
    // Looks applications up in the system's workspace.
    return engineServices(live, Workspace::system());
}

} // namespace vt
