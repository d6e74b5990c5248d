#include "LyricGlyphs.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vt::LyricGlyphs {

namespace {

// Qt draws glyphs above 64 device pixels as outlines, every time; lyrics at
// 48 px on a scale-2 screen are 96. Raising the raster engine's glyph cache
// limit must happen before anything draws text, hence at start-up.
const bool glyphCacheRaised = [] {
    if (!qEnvironmentVariableIsSet("QT_MAX_CACHED_GLYPH_SIZE")) {
        qputenv("QT_MAX_CACHED_GLYPH_SIZE", "256");
    }
    return true;
}();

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

QImage render(const QTextLayout& layout, QSizeF size, qreal scale, qreal x, qreal baseline, const QRectF& clip)
{
    const int width = std::max(int(std::ceil(scale * size.width())), 1);
    const int height = std::max(int(std::ceil(scale * size.height())), 1);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return {};
    }
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    const QTextLine line = layout.lineCount() > 0 ? layout.lineAt(0) : QTextLine();
    if (!line.isValid()) {
        return image;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(clip);
    painter.setPen(Qt::white);
    line.draw(&painter, QPointF(x, baseline - line.ascent()));
    return image;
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
