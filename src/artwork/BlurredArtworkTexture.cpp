#include "BlurredArtworkTexture.h"

#include "BackgroundArtworkPalette.h"

#include "raster/GaussianBlur.h"

namespace vt::BlurredArtworkTexture {

std::optional<QImage> make(const QImage& image, double saturation)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        return std::nullopt;
    }
    // Qt's smooth scaling averages what each pixel covers, where drawing
    // scaled would only sample a large cover.
    QImage texture = image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (texture.isNull() || texture.size() != QSize(side, side)) {
        return std::nullopt;
    }
    BackgroundArtworkPalette::saturate(texture, saturation);
    GaussianBlur blur(blurRadius);
    blur.apply(texture);
    return texture;
}

} // namespace vt::BlurredArtworkTexture
