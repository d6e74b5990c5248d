#pragma once

#include <QImage>
#include <QString>

namespace vt {

// Crops the transparent margin around an application icon, so icons with
// more or less empty border look the same size on the cards. Successful
// crops are kept for the life of the process, by key.
namespace SettingsAppIconNormalization {

// Alpha at or above this counts as part of the artwork.
inline constexpr int opaqueAlpha = 49;

// The trimmed image for `key`: the cached one when there is one (whatever
// `image` is), else the crop of `image` to its opaque pixels. An image
// without an opaque pixel, or a null one, comes back as it is, uncached.
QImage image(const QImage& image, const QString& key);

// Whether `key` has a trimmed image (tests).
bool isCached(const QString& key);

} // namespace SettingsAppIconNormalization

} // namespace vt
