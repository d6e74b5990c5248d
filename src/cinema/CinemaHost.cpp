/*
 * Combines the host's window and lyric state with a size to decide on full artwork.
 */
#include "CinemaHost.h"

#include "model/PlayerModel.h"

namespace vt {

bool CinemaHost::usesFullArtwork(QSizeF size) const
{
    return CinemaWindowSizing::usesFullArtwork(
        size, cinemaWindowZoomed(), presentation() == PlaybackPresentation::loadingLyrics(), hasLyricLines());
}

} // namespace vt
