#pragma once

#include "core/EnumText.h"

namespace vt {

// The player's background style.
enum class WidgetBackground {
    // The dimmed solid artwork colour.
    standard,
    // The animated artwork background.
    dynamic,
    // Glass without a tint.
    glass,
    // Glass with a tint gradient.
    dynamicGlass,
};

template <>
struct EnumText<WidgetBackground> {
    static constexpr std::array<std::pair<WidgetBackground, const char*>, 4> cases{{
        {WidgetBackground::standard, "standard"},
        {WidgetBackground::dynamic, "dynamic"},
        {WidgetBackground::glass, "glass"},
        {WidgetBackground::dynamicGlass, "dynamicGlass"},
    }};
};

// The tint of the dynamic glass gradient: onyx black or an artwork colour.
enum class DynamicGlassTone { black, colored };

template <>
struct EnumText<DynamicGlassTone> {
    static constexpr std::array<std::pair<DynamicGlassTone, const char*>, 2> cases{{
        {DynamicGlassTone::black, "black"},
        {DynamicGlassTone::colored, "colored"},
    }};
};

} // namespace vt
