#pragma once

#include "core/ArtworkPalette.h"
#include "model/StoredPlayerSettings.h"

#include <QColor>
#include <QImage>
#include <QObject>

#include <optional>

namespace vt {

// What the player background reads of the player model. `changed` comes
// once per turn of the event loop however many of these values changed.
class BackgroundHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The stored preferences: the style, dimming, saturation, frame rate and
    // tint the background draws with.
    virtual const StoredPlayerSettings& preferences() const = 0;
    // A song is known (the model has a snapshot).
    virtual bool hasSong() const = 0;
    virtual QColor solidArtworkColor() const = 0;
    virtual const std::optional<QImage>& artwork() const = 0;
    virtual ArtworkPalette palette() const = 0;
    virtual bool isPlaying() const = 0;
    // The player window can really be seen.
    virtual bool widgetVisible() const = 0;

signals:
    void changed();
};

} // namespace vt
