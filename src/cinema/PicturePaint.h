#pragma once

#include "raster/CachedPicture.h"
#include "raster/RasterTarget.h"

#include <QPainter>
#include <QWidget>

namespace vt {

// A view's paint event of its cached picture: laid straight over the
// backing store's pixels where they take it (no painter to set up on each
// of the window's frames), else drawn through a painter. `device` and
// `offset` are what the view's QWidget::redirected() gives, `region` the
// event's.
template <typename Key, typename Paint>
void paintPicture(QWidget& view, QPaintDevice* device, QPoint offset, const QRegion& region,
                  CachedPicture<Key>& picture, const Key& key, Paint&& paint)
{
    if (const auto target = RasterTarget::onto(device, offset, region, view.size())) {
        target->lay(target->offset, picture.image(view, view.size(), key, paint));
        return;
    }
    QPainter painter(&view);
    picture.draw(painter, view.size(), key, paint);
}

} // namespace vt
