/*
 * Caches each row's painted image and its blurred variants, painting again only when something the
 * picture depends on has changed. A paint asks image() for each row it shows, which marks the
 * entry as used; trim() then frees what went unused and clears the marks for the next round. Pixel
 * buffers circulate through one pool shared by sharp images and variants.
 */
#include "LyricRowImages.h"

#include "LyricRowBlur.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

using Row = LyricsDocument::Row;

} // namespace

// The returned pointer refers to an image inside the cache, so it is to be used before another
// call to image(), trim() or clear(), which may move or release that image.
LyricRowImages::Shown LyricRowImages::image(const Row& row, qreal scale, Words words, double blur,
                                            const PaintWords& paintWords)
{
    const Key key{row.kind,       row.frame.size(), row.fontSize,  scale,      row.opposite,
                  row.background, row.text,         words.settled, words.style};
    // Rows without a line get a key with the kind in the high 32 bits and the index in the low
    // ones. The cast to quint32 keeps a negative index from spilling into the kind.
    Image& entry =
        row.isLine() ? m_lineImages[row.line.id] : m_otherImages[(quint64(row.kind) << 32) | quint32(row.index)];
    entry.used = true;
    // The null check covers an entry just inserted by the lookup, which has no pixels yet whatever
    // its key says.
    if (!(entry.key == key) || entry.sharp.isNull()) {
        entry.key = key;
        ++m_renders;
        // The old variants' pixels go to the spares.
        releaseVariants(entry);
        // Room for the glyphs' padding and the widest blur.
        entry.margin = std::ceil(0.2 * row.fontSize) + 8;
        // With a font size of 24 the margin is ceil(4.8) + 8 = 13 points, so a 300 by 40 frame
        // needs 326 by 66 points, or 652 by 132 pixels at scale 2.
        const QSizeF size = row.frame.size() + QSizeF(2 * entry.margin, 2 * entry.margin);
        const QSize pixels(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
        if (entry.sharp.size() != pixels) {
            m_pool.give(std::move(entry.sharp));
            entry.sharp = m_pool.take(pixels);
        }
        entry.sharp.setDevicePixelRatio(scale);
        // A reused or pooled image may still hold an earlier picture, and ink() counts every
        // nonzero pixel, so the image is cleared before painting.
        entry.sharp.fill(Qt::transparent);
        QPainter painter(&entry.sharp);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF content(QPointF(entry.margin, entry.margin), row.frame.size());
        if (row.kind == Row::Kind::words) {
            paintWords(painter, content);
        } else {
            const QFont::Weight weight = row.kind == Row::Kind::credit ? QFont::DemiBold
                : row.background                                       ? QFont::Normal
                                                                       : QFont::Bold;
            LyricRowText::paint(painter, row.text, LyricRowText::font(row.fontSize, weight), content, row.opposite,
                                row.link.has_value());
        }
        painter.end();
        entry.ink = LyricRowBlur::ink(entry.sharp);
    }
    // Rounding to quarter points bounds the variants of a row to 32. A blur of 1.3 becomes 5
    // quarters, 1.25 points or 2.5 pixels at scale 2; below 0.125 the sharp image is shown.
    const int quarters = int(std::lround(std::clamp(blur, 0.0, 8.0) * 4));
    if (quarters == 0) {
        return {&entry.sharp, entry.margin, QPoint(), entry.ink};
    }
    const double deviation = quarters / 4.0 * scale;
    auto gaussian = m_gaussians.find(deviation);
    if (gaussian == m_gaussians.end()) {
        gaussian = m_gaussians.emplace(deviation, GaussianBlur(deviation)).first;
    }
    // The blur spreads the ink by its reach and no farther: only that part
    // is kept, most of a row's image being clear beside its words.
    auto found = entry.blurred.find(quarters);
    if (found == entry.blurred.end()) {
        const QRect part = LyricRowBlur::reachedBy(entry.sharp, entry.ink, gaussian->second);
        // A row without ink still gets a cleared 1 by 1 image, so that the caller receives an
        // image to point at and the variant is found next time.
        Image::Variant variant{m_pool.take(part.isEmpty() ? QSize(1, 1) : part.size()), part.topLeft()};
        if (part.isEmpty()) {
            variant.image.fill(Qt::transparent);
        }
        LyricRowBlur::blurPart(variant.image, entry.sharp, part, gaussian->second);
        ++m_blurs;
        found = entry.blurred.emplace(quarters, std::move(variant)).first;
    }
    const QImage& shown = found->second.image;
    return {&shown, entry.margin, found->second.origin, entry.ink.isEmpty() ? QRect() : shown.rect()};
}

void LyricRowImages::keep(const QUuid& line)
{
    if (const auto found = m_lineImages.find(line); found != m_lineImages.end()) {
        found->used = true;
    }
}

void LyricRowImages::releaseVariants(Image& image)
{
    for (auto& [quarters, variant] : image.blurred) {
        m_pool.give(std::move(variant.image));
    }
    image.blurred.clear();
}

// The order matters: variants of unused rows are released first, so an entry erased below has only
// its sharp image left to give back, and the marks are reset last. Going over the bound drops
// every unused entry, not just the excess: of 60 entries with 20 used, 20 remain.
template <typename Images>
void LyricRowImages::trimImages(Images& images)
{
    // A row out of view keeps its image but not its blurred variants, whose
    // pixels the rows coming into view take.
    for (Image& image : images) {
        if (!image.used) {
            releaseVariants(image);
        }
    }
    if (images.size() > bound) {
        for (auto it = images.begin(); it != images.end();) {
            if (it->used) {
                ++it;
            } else {
                m_pool.give(std::move(it->sharp));
                it = images.erase(it);
            }
        }
    }
    for (Image& image : images) {
        image.used = false;
    }
}

void LyricRowImages::trim()
{
    // Each table is held to the bound by itself.
    trimImages(m_lineImages);
    trimImages(m_otherImages);
}

void LyricRowImages::clear()
{
    // The images are destroyed here rather than given to the pool; the blurs and the counters
    // stay.
    m_lineImages.clear();
    m_otherImages.clear();
}

} // namespace vt
