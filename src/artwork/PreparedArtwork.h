#pragma once

#include "core/ArtworkPalette.h"
#include "core/SerialExecutor.h"

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QImage>

#include <optional>

namespace vt {

// A cover with the colours the backgrounds draw from it. Decoding a large
// cover and working out its colours each take a while, so the model has a
// player's cover bytes prepared off the main thread and publishes only the
// result.
struct PreparedArtwork {
    QImage image;
    ArtworkPalette palette;
    QColor solidColor;

    // Blocking; any thread.
    static PreparedArtwork of(QImage image);
    // Nothing when the bytes are no image (see CoverImage::decode).
    static std::optional<PreparedArtwork> decode(const QByteArray& bytes);

    // decode() on the preparing thread; awaited on the main thread.
    static QCoro::Task<std::optional<PreparedArtwork>> prepare(QByteArray bytes);

    // The one thread covers are prepared on, in order.
    static SerialExecutor& executor();
};

} // namespace vt
