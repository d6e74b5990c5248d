/*
 * Hands out one process-wide mover: the installed one, or else a built-in default.
 */
#include "WindowMover.h"

#include "SystemWindowMover.h"

namespace vt {

namespace {

WindowMover*& installedMover()
{
    static WindowMover* mover = nullptr;
    return mover;
}

} // namespace

WindowMover& WindowMover::application()
{
    static SystemWindowMover system;
    return installedMover() ? *installedMover() : system;
}

void WindowMover::setApplication(WindowMover* mover)
{
    // Only the pointer is kept, so the mover must outlive its installation.
    installedMover() = mover;
}

} // namespace vt
