#include "CoverImage.h"

#include "Logging.h"

#include <QBuffer>
#include <QImageReader>

namespace vt::CoverImage {

std::optional<QImage> decode(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    if (image.isNull()) {
        qCDebug(vtCore) << "cover bytes did not decode:" << reader.errorString();
        return std::nullopt;
    }
    // Converting an indexed image looks each pixel up in a colour table
    // padded to every index, so a short palette reads nothing past its end.
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage converted = image.convertToFormat(format);
    if (converted.isNull()) {
        return std::nullopt;
    }
    return converted;
}

} // namespace vt::CoverImage
