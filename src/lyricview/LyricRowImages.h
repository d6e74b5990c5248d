#pragma once

#include "LyricImagePool.h"
#include "LyricsDocument.h"

#include "raster/GaussianBlur.h"

#include <QHash>
#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>

class QPainter;

namespace vt {

// The lyric column's rows painted into images, each kept with its blurred
// variants by quarter points of radius while it is near the view, their
// pixels taken from and given back to a pool.
class LyricRowImages {
public:
    // Painted row images kept beyond the rows on screen.
    static constexpr int bound = 48;

    // What a word row's image shows beyond its row: the style, and where
    // its words came to rest.
    struct Words {
        int style = 0;
        double settled = 0;
    };
    // Paints a word row into `content` (points) of its cleared image.
    using PaintWords = std::function<void(QPainter& painter, const QRectF& content)>;

    // A row's image: its margin around the row's frame, in points, where
    // the shown image lies in it (pixels; a blurred variant keeps only the
    // part the blur reaches), and the pixels of the shown image that may
    // hold anything.
    struct Shown {
        const QImage* image = nullptr;
        qreal margin = 0;
        QPoint origin;
        QRect ink;
    };
    // The image of `row` at the pixel ratio `scale`, blurred by `blur`
    // points.
    Shown image(const LyricsDocument::Row& row, qreal scale, Words words, double blur, const PaintWords& paintWords);
    // The line's image is kept through the next trim, as if it was painted.
    void keep(const QUuid& line);
    bool holds(const QUuid& line) const { return m_lineImages.contains(line); }
    // Drops what no paint used since the last trim: the blurred variants of
    // a row out of view, and its image beyond the bound.
    void trim();
    void clear();

    // How often a row image has been painted, and a blurred variant of one
    // made.
    int renderCount() const { return m_renders; }
    int blurCount() const { return m_blurs; }

private:
    // What a row image was painted from.
    struct Key {
        LyricsDocument::Row::Kind kind = LyricsDocument::Row::Kind::text;
        QSizeF size;
        qreal fontSize = 0;
        qreal scale = 0;
        bool opposite = false;
        bool background = false;
        QString text;
        // A word line's settled position and style.
        double settled = 0;
        int style = 0;

        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Image {
        Key key;
        QImage sharp;
        // The pixels of `sharp` that hold anything.
        QRect ink;
        // Blur variants by quarter points of radius: the part each reaches,
        // from its corner in `sharp`.
        struct Variant {
            QImage image;
            QPoint origin;
        };
        std::map<int, Variant> blurred;
        // The image's margin around the row's frame, in points.
        qreal margin = 0;
        bool used = false;
    };

    void releaseVariants(Image& image);
    template <typename Images>
    void trimImages(Images& images);

    // By line id, or by kind and index for the rows without a line.
    QHash<QUuid, Image> m_lineImages;
    QHash<quint64, Image> m_otherImages;
    LyricImagePool m_pool;
    // By deviation in pixels, each with its scratch lines.
    std::map<double, GaussianBlur> m_gaussians;
    int m_renders = 0;
    int m_blurs = 0;
};

} // namespace vt
