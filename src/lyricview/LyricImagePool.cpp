#include "LyricImagePool.h"

namespace vt {

namespace {

constexpr qsizetype spareBytesBound = 16 * 1024 * 1024;

} // namespace

QImage LyricImagePool::take(QSize pixels)
{
    for (auto it = m_spares.begin(); it != m_spares.end(); ++it) {
        if (it->size() == pixels) {
            QImage found = std::move(*it);
            m_spares.erase(it);
            m_bytes -= found.sizeInBytes();
            return found;
        }
    }
    return QImage(pixels, QImage::Format_ARGB32_Premultiplied);
}

void LyricImagePool::give(QImage image)
{
    // An image still shared would be copied before it could be written.
    if (image.isNull() || !image.isDetached() || m_bytes + image.sizeInBytes() > spareBytesBound) {
        return;
    }
    m_bytes += image.sizeInBytes();
    m_spares.push_back(std::move(image));
}

} // namespace vt
