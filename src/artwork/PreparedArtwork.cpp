/*
 * Turns cover bytes into an image with its palette and solid colour, on one shared serial executor
 * when called through the coroutine.
 */
#include "PreparedArtwork.h"

#include "BackgroundArtworkPalette.h"
#include "SolidArtworkColor.h"
#include "core/CoverImage.h"

#include <QCoroFuture>

namespace vt {

PreparedArtwork PreparedArtwork::of(QImage image)
{
    ArtworkPalette palette = BackgroundArtworkPalette::extract(image);
    const QColor solid = SolidArtworkColor::extract(image);
    // The image is moved only now, after both extractions have read it.
    return {std::move(image), palette, solid};
}

std::optional<PreparedArtwork> PreparedArtwork::decode(const QByteArray& bytes)
{
    std::optional<QImage> image = CoverImage::decode(bytes);
    if (!image) {
        return std::nullopt;
    }
    return of(std::move(*image));
}

QCoro::Task<std::optional<PreparedArtwork>> PreparedArtwork::prepare(QByteArray bytes)
{
    QFuture<std::optional<PreparedArtwork>> preparing =
        executor().run([bytes = std::move(bytes)] { return decode(bytes); });
    std::optional<PreparedArtwork> prepared = co_await preparing;
    co_return prepared;
}

SerialExecutor& PreparedArtwork::executor()
{
    static SerialExecutor executor;
    return executor;
}

} // namespace vt
