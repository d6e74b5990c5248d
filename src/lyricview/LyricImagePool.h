#pragma once

#include <QImage>
#include <QSize>

#include <vector>

namespace vt {

// The pixels of row images no row needs now, kept for the next ones: a row
// image of fresh memory costs more to fill than to blur.
class LyricImagePool {
public:
    // Pixels of that size: a spare's, else new ones.
    QImage take(QSize pixels);
    // Keeps what an image no longer needs as a spare, within the pool's
    // bound.
    void give(QImage image);

private:
    std::vector<QImage> m_spares;
    qsizetype m_bytes = 0;
};

} // namespace vt
