#pragma once

namespace vt {

// The sizes of the cinema view's current composition, from its size W x H.
struct CinemaMetrics {
    bool fullArtwork = false;
    bool lyricsLayout = false;
    bool immersive = false;
    double side = 0;
    double titleSize = 0;
    double artistSize = 0;
    double stripHeight = 0;
    double stripInset = 0;
    bool hasStrip = false;
    bool hasBand = false;
};

} // namespace vt
