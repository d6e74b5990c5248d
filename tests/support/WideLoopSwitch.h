#pragma once

#include "raster/WideLoops.h"

#include <utility>

namespace vt::test {

// Runs `draw` once through the wide loops and once through their portable
// twins, and gives both results, wide first; the switch is left as it was.
template <typename Draw>
auto wideAndPortable(Draw&& draw)
{
    const bool was = WideLoops::enabled();
    WideLoops::setEnabled(true);
    auto wide = draw();
    WideLoops::setEnabled(false);
    auto portable = draw();
    WideLoops::setEnabled(was);
    return std::pair{std::move(wide), std::move(portable)};
}

} // namespace vt::test
