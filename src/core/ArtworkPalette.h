#pragma once

#include <QColor>

namespace vt {

// The three colours drawn from a cover: a dark base, a second colour and an
// accent. Extraction lives with the artwork code; the record is shared.
struct ArtworkPalette {
    QColor primary;
    QColor secondary;
    QColor accent;

    // Greys for a cover that gives no colour.
    static const ArtworkPalette& fallback();

    friend bool operator==(const ArtworkPalette&, const ArtworkPalette&) = default;
};

} // namespace vt
