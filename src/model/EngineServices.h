#pragma once

#include "PlayerServices.h"

namespace vt {

class LiveServices;
class Workspace;

// The live engine's services with what the application adds around them:
// the Spotify account's start, the installed applications of the workspace
// and the Now Playing adapter's last match. `live` and `workspace` must
// outlive every model that uses the result.
PlayerServices engineServices(LiveServices& live, const Workspace& workspace);
PlayerServices engineServices(LiveServices& live);

} // namespace vt
