/*
 * Supplies the Linux end of the Apple Event interface, where sending always throws and the
 * permission query reports whether a matching MPRIS player is present. Callers reach it through
 * system(), which hands out one shared transport.
 */
#include "AppleEventTransport.h"

#include "Workspace.h"

#include "core/PlatformWording.h"

namespace vt {

namespace {

constexpr int procNotFound = -600;

} // namespace

std::optional<AppleEventDescriptor> AppleEvent::parameter(FourCharCode keyword) const
{
    for (const auto& [key, value] : parameters) {
        // The first parameter with the keyword wins.
        if (key == keyword) {
            return value;
        }
    }
    return std::nullopt;
}

AppleEventError::AppleEventError(int code) : UserError(PlatformWording::eventSystemFailed(code)), m_code(code)
{
}

AppleEventTransport& AppleEventTransport::system()
{
    // Built on the first call; C++ makes that initialisation safe between threads.
    static LinuxAppleEventTransport transport;
    return transport;
}

AppleEventDescriptor LinuxAppleEventTransport::send(const AppleEvent&, std::int32_t, double)
{
    throw AppleEventError(procNotFound);
}

std::int32_t LinuxAppleEventTransport::determinePermission(const QString& bundleIdentifier, FourCharCode, FourCharCode,
                                                           bool)
{
    return LinuxWorkspace::hasMprisPlayer(bundleIdentifier) ? 0 : procNotFound;
}

} // namespace vt
