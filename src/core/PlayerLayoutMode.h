/*
 * Ties each layout mode to a text; a new mode needs its own row and a larger array size.
 */
#pragma once

#include "EnumText.h"

namespace vt {

enum class PlayerLayoutMode { full, compact };

template <>
struct EnumText<PlayerLayoutMode> {
    static constexpr std::array<std::pair<PlayerLayoutMode, const char*>, 2> cases{{
        {PlayerLayoutMode::full, "full"},
        {PlayerLayoutMode::compact, "compact"},
    }};
};

} // namespace vt
