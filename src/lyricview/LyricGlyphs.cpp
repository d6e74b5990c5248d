#include "LyricGlyphs.h"

#include "core/Logging.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QScreen>
#include <QTextLayout>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vt::LyricGlyphs {

namespace {

// Glyph images of the raster engine are limited to 64 device pixels; above
// that Qt fills each glyph's outline on every draw, twenty times slower than
// having FreeType rasterise it. Lyrics are drawn from FreeType's own alpha
// maps, cached per font, size and glyph, so a song's glyphs are rasterised
// once however often they repeat.
struct FontKey {
    QString family;
    QString style;
    int weight;
    int pixelSize64;

    friend bool operator==(const FontKey&, const FontKey&) = default;
};

size_t qHash(const FontKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.family, key.style, key.weight, key.pixelSize64);
}

struct GlyphImage {
    QImage alpha;
    QPoint offset;
};

using FontGlyphs = QHash<quint32, GlyphImage>;

// Bounded: a song needs a few hundred glyphs; past the bound it starts over.
constexpr qsizetype glyphCacheLimit = 4096;

// Every cached glyph, by font and pixel size.
struct GlyphCache {
    QHash<FontKey, FontGlyphs> fonts;
    qsizetype count = 0;
};

GlyphCache& glyphCache()
{
    static GlyphCache cache;
    return cache;
}

// The glyphs of one font at one pixel size.
FontGlyphs& glyphsOf(const QRawFont& font)
{
    GlyphCache& cache = glyphCache();
    if (cache.count >= glyphCacheLimit) {
        cache.fonts.clear();
        cache.count = 0;
    }
    return cache
        .fonts[FontKey{font.familyName(), font.styleName(), font.weight(), int(std::lround(font.pixelSize() * 64))}];
}

const GlyphImage& cachedGlyph(FontGlyphs& glyphs, const QRawFont& font, quint32 glyph)
{
    if (const auto found = glyphs.constFind(glyph); found != glyphs.constEnd()) {
        return *found;
    }
    QImage alpha = font.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing);
    if (alpha.format() != QImage::Format_Alpha8 && !alpha.isNull()) {
        alpha = alpha.convertToFormat(QImage::Format_Alpha8);
    }
    const QRectF bounds = font.boundingRect(glyph);
    ++glyphCache().count;
    return *glyphs.insert(
        glyph, GlyphImage{std::move(alpha), QPoint(int(std::lround(bounds.x())), int(std::lround(bounds.y())))});
}

// White glyph coverage into the image, within columns [from, to). Where two
// glyphs touch, the stronger coverage wins, so shared edges get no seam.
void blit(QImage& image, const GlyphImage& glyph, QPoint at, int from, int to)
{
    const int left = std::max({at.x(), from, 0});
    const int right = std::min({at.x() + glyph.alpha.width(), to, image.width()});
    const int top = std::max(at.y(), 0);
    const int bottom = std::min(at.y() + glyph.alpha.height(), image.height());
    if (left >= right) {
        return;
    }
    const uchar* sourceBits = glyph.alpha.constBits();
    const qsizetype sourceStride = glyph.alpha.bytesPerLine();
    uchar* targetBits = image.bits();
    const qsizetype targetStride = image.bytesPerLine();
    for (int y = top; y < bottom; ++y) {
        const uchar* source = sourceBits + (y - at.y()) * sourceStride + (left - at.x());
        auto* target = reinterpret_cast<quint32*>(targetBits + y * targetStride) + left;
        for (int x = 0; x < right - left; ++x) {
            target[x] = std::max(target[x], quint32(source[x]) * 0x01010101u);
        }
    }
}

// One pass of a running-sum box blur along a row or column of alpha values.
void boxPass(const std::vector<int>& in, std::vector<int>& out, int count, int stride, int offset, int radius)
{
    const int width = 2 * radius + 1;
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        if (i >= 0 && i < count) {
            sum += in[size_t(offset + i * stride)];
        }
    }
    for (int i = 0; i < count; ++i) {
        out[size_t(offset + i * stride)] = sum / width;
        const int leaving = i - radius;
        const int entering = i + radius + 1;
        if (leaving >= 0) {
            sum -= in[size_t(offset + leaving * stride)];
        }
        if (entering < count) {
            sum += in[size_t(offset + entering * stride)];
        }
    }
}

} // namespace

QString rowText(const QString& text)
{
    if (text.size() <= maximumRowCharacters) {
        return text;
    }
    // Never half of a surrogate pair.
    const qsizetype cut =
        text.at(maximumRowCharacters - 1).isHighSurrogate() ? maximumRowCharacters - 1 : maximumRowCharacters;
    return text.left(cut);
}

QFont font(qreal size, bool background)
{
    QFont font = QGuiApplication::font();
    // Sizes are pixels at scale 1, as the layout measures them.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(std::max(size, qreal(1)) * 72.0 / (dpi > 0 ? dpi : 96.0));
    font.setWeight(background ? QFont::Normal : QFont::Bold);
    font.setKerning(true);
    return font;
}

void layOut(QTextLayout& layout, const QString& text, const QFont& font)
{
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

GlyphBitmap render(const QTextLayout& layout, qreal scale, qreal x, qreal baseline, const QRectF& clip)
{
    const QTextLine line = layout.lineCount() > 0 ? layout.lineAt(0) : QTextLine();
    if (!line.isValid()) {
        return {};
    }
    const int from = int(std::lround(clip.left() * scale));
    const int to = int(std::lround(clip.right() * scale));
    const int clipTop = int(std::floor(clip.top() * scale));
    const int clipBottom = int(std::ceil(clip.bottom() * scale));
    const qreal top = baseline - line.ascent();
    // Where every glyph lands, in device pixels of the whole fragment.
    struct Placed {
        const GlyphImage* glyph;
        QPoint at;
    };
    QVarLengthArray<Placed, 32> placed;
    QRect ink;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        QRawFont font = run.rawFont();
        font.setPixelSize(font.pixelSize() * scale);
        FontGlyphs& cache = glyphsOf(font);
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const GlyphImage& glyph = cachedGlyph(cache, font, glyphs[i]);
            const QPoint at = QPoint(int(std::lround((x + positions[i].x()) * scale)),
                                     int(std::lround((top + positions[i].y()) * scale)))
                + glyph.offset;
            const QRect covered =
                QRect(at, glyph.alpha.size()).intersected(QRect(QPoint(from, clipTop), QPoint(to - 1, clipBottom - 1)));
            if (!covered.isEmpty()) {
                placed.append(Placed{&glyph, at});
                ink = ink.united(covered);
            }
        }
    }
    if (ink.isEmpty()) {
        return {};
    }
    // Only the inked pixels are kept: the padding around the text stays
    // clear without costing memory.
    QImage image(ink.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        qCDebug(vtLyricview) << "no memory for a lyric row of" << ink.size();
        return {};
    }
    image.fill(Qt::transparent);
    for (const Placed& glyph : placed) {
        blit(image, *glyph.glyph, glyph.at - ink.topLeft(), from - ink.left(), to - ink.left());
    }
    image.setDevicePixelRatio(scale);
    return GlyphBitmap{std::move(image), QPointF(ink.topLeft()) / scale};
}

QImage glow(const QImage& glyphs, qreal radius)
{
    if (glyphs.isNull()) {
        return {};
    }
    const qreal scale = glyphs.devicePixelRatio();
    // Three box passes of half-width b come close to a Gaussian of sigma b;
    // the blur radius counts as two sigmas.
    const int box = std::max(1, int(std::lround(radius * scale / 2)));
    const int margin = 3 * box;
    const int width = glyphs.width() + 2 * margin;
    const int height = glyphs.height() + 2 * margin;
    std::vector<int> alpha(size_t(width) * size_t(height), 0);
    for (int y = 0; y < glyphs.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(glyphs.constScanLine(y));
        for (int x = 0; x < glyphs.width(); ++x) {
            alpha[size_t(y + margin) * size_t(width) + size_t(x + margin)] = qAlpha(row[x]);
        }
    }
    std::vector<int> work(alpha.size(), 0);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y) {
            boxPass(alpha, work, width, 1, y * width, box);
        }
        for (int x = 0; x < width; ++x) {
            boxPass(work, alpha, height, width, x, box);
        }
    }
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) {
        return {};
    }
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = std::clamp(alpha[size_t(y) * size_t(width) + size_t(x)], 0, 255);
            row[x] = qRgba(a, a, a, a);
        }
    }
    out.setDevicePixelRatio(scale);
    return out;
}

qreal glowMargin(const QImage& glow, const QImage& glyphs)
{
    return qreal(glow.width() - glyphs.width()) / 2 / glyphs.devicePixelRatio();
}

} // namespace vt::LyricGlyphs
