/*
 * Draws one word-timed lyric line from glyph images that are rendered once and then moved, lit and
 * faded by a clock. configure() builds groups of fragments and their animations, synchronize()
 * sets the clock, and the measuring, area and painting methods read both. Layout is done at the
 * size the text was rendered at, and requestedScale() converts between that and the caller's
 * units, so a live resize needs no new glyphs. The arrangement and the fragments' centres are
 * cached, even from const methods, and must be reset whenever the groups change.
 */
#include "CompositedLyricView.h"

#include "LyricGlyphs.h"

#include "core/Logging.h"
#include "raster/FadedLay.h"
#include "raster/ImageAllocation.h"
#include "raster/RasterTarget.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRegion>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace vt {

namespace {

// The sweep's band is drawn through one shared scratch image, so a frame
// allocates nothing once it is large enough.
QImage& scratch(QSize atLeast)
{
    static QImage image;
    static ImageAllocation allocation(vtLyricview, "the sweep's band");
    // Each side grows on its own: at 100 by 40, a request for 60 by 50 makes the image 100 by 50.
    // The image is static and has no lock, so one thread at a time may paint with it, and its
    // pixels last until the next request.
    if (image.width() < atLeast.width() || image.height() < atLeast.height()) {
        const QSize size(std::max(atLeast.width(), image.width()), std::max(atLeast.height(), image.height()));
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        allocation.holds(image, size);
    }
    return image;
}

// Where a fragment's sweep stands in its image's pixels: lit left of
// `solid`, the band fading out from `bandStart` to `bandStop` up to
// `bandEnd`, unlit past it. The mask spans the root; the image covers
// `target` inside it.
struct Sweep {
    // These two are not rounded and may lie outside the image, because the gradient needs its true
    // ends. The integers below are clamped to the image's columns.
    qreal bandStart = 0;
    qreal bandStop = 0;
    int solid = 0;
    int bandEnd = 0;
};

Sweep sweep(const QImage& image, const QRectF& root, const QRectF& target, MaskLocations mask)
{
    if (mask.start >= 1) {
        // Fully swept: every column is solid and the band is empty, so its two ends carry no
        // meaning.
        return {0, 0, image.width(), image.width()};
    }
    const qreal scale = image.devicePixelRatio();
    Sweep at;
    // With a root 100 wide at x -50, a target at x -42, a scale of 2 and a mask from 0.2 to 0.4,
    // the band starts at (-50 + 20 + 42) * 2 = 24 and stops at (-50 + 40 + 42) * 2 = 64. Columns 0
    // to 23 are then solid and 24 to 63 fade.
    at.bandStart = (root.x() + mask.start * root.width() - target.x()) * scale;
    at.bandStop = (root.x() + mask.end * root.width() - target.x()) * scale;
    // Rounding outwards leaves partly covered columns to the band. Using `solid` as the lower
    // bound below keeps the band's width from turning negative.
    at.solid = std::clamp(int(std::floor(at.bandStart)), 0, image.width());
    at.bandEnd = std::clamp(int(std::ceil(at.bandStop)), at.solid, image.width());
    return at;
}

// The highlight: the glyphs left of the mask's band, and the band fading
// out.
void paintHighlight(QPainter& painter, const QImage& image, const QRectF& root, const QRectF& target,
                    MaskLocations mask, double opacity)
{
    if (opacity <= 0 || image.isNull() || !(mask.end > 0)) {
        return;
    }
    painter.setOpacity(opacity);
    if (mask.start >= 1) {
        painter.drawImage(target, image);
        return;
    }
    const qreal scale = image.devicePixelRatio();
    const Sweep at = sweep(image, root, target, mask);
    const int solid = at.solid;
    if (solid > 0) {
        // The source rectangle counts image pixels and the target logical units, hence the
        // division by the scale.
        painter.drawImage(QRectF(target.x(), target.y(), solid / scale, target.height()), image,
                          QRectF(0, 0, solid, image.height()));
    }
    const int band = at.bandEnd - solid;
    if (band <= 0) {
        return;
    }
    QImage& buffer = scratch(QSize(band, image.height()));
    // When the scratch image could not be allocated, just the fading band is missing; the solid
    // part is already drawn.
    if (buffer.isNull()) {
        return;
    }
    {
        // The enclosing block ends this painter before the buffer is drawn from below.
        QPainter masked(&buffer);
        // Source replaces what the previous fragment left in the buffer. Blending over it would
        // let old glyphs show through the transparent pixels.
        masked.setCompositionMode(QPainter::CompositionMode_Source);
        // Pixel for pixel: the scratch image has no device pixel ratio.
        masked.drawImage(QRectF(0, 0, band, image.height()), image, QRectF(solid, 0, band, image.height()));
        // Keeps the copied glyphs' colour and multiplies them by the gradient's alpha, which falls
        // from opaque to clear. The gradient is shifted by `solid`, because the buffer's column 0
        // is that column of the glyph image.
        masked.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(at.bandStart - solid, 0, at.bandStop - solid, 0);
        fade.setColorAt(0, Qt::black);
        fade.setColorAt(1, Qt::transparent);
        masked.fillRect(QRect(0, 0, band, image.height()), fade);
    }
    painter.drawImage(QRectF(target.x() + solid / scale, target.y(), band / scale, target.height()), buffer,
                      QRectF(0, 0, band, image.height()));
}

// A fragment's root, with its padding, around its centre at the origin.
QRectF centredRoot(const CompositedLyricView::Fragment& fragment)
{
    return QRectF(QPointF(-fragment.rootSize.width() / 2, -fragment.rootSize.height() / 2), fragment.rootSize);
}

// The two pre-blurred glow sprites with the weight of each: between their
// radii they cross-fade.
std::array<std::pair<const QImage*, double>, 2> glowSprites(const CompositedLyricView::Fragment& fragment,
                                                            const FragmentAppearance& look, qreal fontSize)
{
    // Both factors must match the blur radii in configureAnimations(). At a font size of 20 the
    // radii are 1.6 and 6, so a shadow radius of 3.8 gives (3.8 - 1.6) / 4.4 = 0.5 and each sprite
    // half the weight. Past either radius the nearer sprite has all of it.
    const qreal nearRadius = 0.08 * fontSize;
    const qreal farRadius = 0.3 * fontSize;
    const double far = std::clamp((look.shadowRadius - nearRadius) / (farRadius - nearRadius), 0.0, 1.0);
    return {std::pair{&fragment.glowNear, 1 - far}, std::pair{&fragment.glowFar, far}};
}

// The appearance alone does not decide: configureAnimations() drops the sprites of a line that
// does not glow, and the cross-fade needs both of them.
bool glows(const CompositedLyricView::Fragment& fragment, const FragmentAppearance& look)
{
    return look.shadowOpacity > 0 && !fragment.glowNear.isNull() && !fragment.glowFar.isNull();
}

// A fragment laid straight into the pixels under it, its image's origin at
// `at`: its glow, its glyphs and its sweep as the painter draws them there,
// at the cost of their pixels alone.
void layFragment(const RasterTarget& pixels, QPoint at, const CompositedLyricView::Fragment& fragment,
                 const QRectF& root, const QRectF& inked, const FragmentAppearance& look, qreal fontSize,
                 double opacity)
{
    const QImage& image = fragment.image;
    // Glow, glyphs and highlight follow the same order and weights as the painter's route at the
    // end of paint(). A change to one must be made to the other, or a line would look different
    // depending on the route it takes.
    if (glows(fragment, look)) {
        for (const auto& [sprite, weight] : glowSprites(fragment, look, fontSize)) {
            if (weight > 0) {
                // The sprite surrounds the image evenly, so half the extra width is how far its
                // corner lies above and left of the glyphs: a sprite 140 wide around an image 100
                // wide starts 20 pixels earlier.
                const int margin = (sprite->width() - image.width()) / 2;
                FadedLay::lay(pixels, at - QPoint(margin, margin), *sprite, sprite->rect(),
                              opacity * look.shadowOpacity * weight);
            }
        }
    }
    FadedLay::lay(pixels, at, image, image.rect(), opacity * look.baseOpacity);
    const double highlight = opacity * look.highlightOpacity;
    if (highlight <= 0 || !(look.mask.end > 0)) {
        return;
    }
    const Sweep swept = sweep(image, root, inked, look.mask);
    FadedLay::lay(pixels, at, image, QRect(0, 0, swept.solid, image.height()), highlight);
    FadedLay::layFading(pixels, at, image, QRect(swept.solid, 0, swept.bandEnd - swept.solid, image.height()),
                        highlight, swept.bandStart, swept.bandStop);
}

void paintGlow(QPainter& painter, const CompositedLyricView::Fragment& fragment, const QRectF& root,
               const FragmentAppearance& look, qreal fontSize, double opacity)
{
    if (!glows(fragment, look)) {
        return;
    }
    for (const auto& [sprite, weight] : glowSprites(fragment, look, fontSize)) {
        if (weight <= 0) {
            continue;
        }
        // paint() passes the inked rectangle as `root`, so the sprite grows from the bounds of the
        // glyph image and not from the padded root.
        const qreal margin = LyricGlyphs::glowMargin(*sprite, fragment.image);
        painter.setOpacity(opacity * look.shadowOpacity * weight);
        painter.drawImage(root.adjusted(-margin, -margin, margin, margin), *sprite);
    }
}

} // namespace

CompositedLyricView::CompositedLyricView() = default;

CompositedLyricView::Change CompositedLyricView::configure(const LyricLine& line,
                                                           const QList<LyricMotion::WordGroup>& groups, qreal fontSize,
                                                           qreal scale, bool active, bool reduceMotion,
                                                           LyricsAnimation style, bool rightAligned, bool isBackground,
                                                           bool resizing)
{
    // Alignment touches no image. sizeThatFits() reads it on each call and placeFragments()
    // compares it with the one it placed for, so it is left out of the comparisons below.
    m_rightAligned = rightAligned;
    const qreal requested = m_requestedFontSize;
    // Outside a live resize the size is compared with the one rendered, so
    // the end of a resize renders the text again at its new size.
    const bool rebuild = m_lineID != line.id || (!resizing && fontSize != m_fontSize) || scale != m_scale
        || style != m_style || isBackground != m_isBackground;
    const bool reanimate = active != m_active || reduceMotion != m_reducedMotion;
    m_active = active;
    m_reducedMotion = reduceMotion;
    m_style = style;
    m_isBackground = isBackground;
    // A live resize from 20 to 24 leaves m_fontSize at 20 and ends in Change::resized, with the
    // old glyphs drawn larger. Once resizing is false, 24 differs from 20 and the text is rebuilt,
    // although the requested size did not change again.
    if (!rebuild && !reanimate && fontSize == requested) {
        return Change::nothing;
    }
    m_requestedFontSize = fontSize;
    if (fontSize != requested) {
        m_cachedArrangement.reset();
        m_placedWidth.reset();
    }
    if (!rebuild && !reanimate) {
        return Change::resized;
    }
    if (rebuild) {
        m_lineID = line.id;
        m_fontSize = fontSize;
        m_scale = scale;
        // The text and the groups are read here alone, so new words under an unchanged line
        // identity do not by themselves reach the fragments.
        build(line, groups);
        m_cachedArrangement.reset();
        m_placedWidth.reset();
        ++m_rebuilds;
    }
    // Needed after a rebuild too, since build() makes fragments without animations or glow
    // sprites.
    configureAnimations();
    return rebuild ? Change::rebuilt : Change::reanimated;
}

QSizeF CompositedLyricView::measure(const LyricLine& line, const QList<LyricMotion::WordGroup>& groups, qreal fontSize,
                                    bool isBackground, qreal width)
{
    // A temporary view goes through the same layout as a drawn line but renders no images, as
    // sizes do not depend on them. Both font sizes are set alike, so that no resize enters the
    // result.
    CompositedLyricView view;
    view.m_fontSize = fontSize;
    view.m_requestedFontSize = fontSize;
    view.m_isBackground = isBackground;
    view.build(line, groups, false);
    return view.sizeThatFits(width);
}

void CompositedLyricView::build(const LyricLine& line, const QList<LyricMotion::WordGroup>& groups, bool render)
{
    m_groups.clear();
    m_text = line.text;
    // Without groups there are no fragments, and paint() returns at once.
    if (groups.isEmpty()) {
        return;
    }
    const QFont font = LyricGlyphs::font(m_fontSize, m_isBackground);
    // The whole row is laid out just for its metrics, so that a syllable whose own font metrics
    // differ does not shift against its neighbours. A space stands in for empty text to give
    // lineAt(0) a line to measure.
    QTextLayout whole;
    LyricGlyphs::layOut(whole, line.text.isEmpty() ? QStringLiteral(" ") : LyricGlyphs::rowText(line.text), font);
    const QTextLine wholeLine = whole.lineAt(0);
    const qreal descent = wholeLine.descent();
    // With ascent 15, descent 4 and leading 1 the height is 20. At a font size of 20 the padding
    // is ceil(3.2) = 4, the root is 28 high and the baseline lies 20 + 4 - 4 = 20 below its top.
    const qreal height = std::ceil(wholeLine.ascent() + descent + wholeLine.leading());
    const qreal gap = 0.22 * m_fontSize;
    const qreal padding = std::ceil(0.16 * m_fontSize);
    const qreal rootHeight = height + 2 * padding;
    // Every fragment of the line shares the line's baseline.
    const qreal baseline = height + padding - descent;

    auto fragment = [&](const QTextLayout& layout, qreal x0, qreal width, double start, double end, bool held) {
        const QSizeF root(std::max(std::ceil(width) + 2 * padding, qreal(1)), rootHeight);
        Fragment out;
        out.timing = FragmentTiming{start, end, held, width, padding};
        out.height = height;
        out.rootSize = root;
        if (!render) {
            return out;
        }
        // `x0` is where the fragment begins in its syllable's layout. Moving the layout by padding
        // - x0 brings that point to the root's left padding, so a letter is drawn from the shaped
        // syllable and not laid out by itself.
        LyricGlyphs::GlyphBitmap bitmap =
            LyricGlyphs::render(layout, m_scale, padding - x0, baseline, QRectF(padding, 0, width, root.height()));
        // Measured from the root's corner; the painting methods shift it by the root's top left to
        // get the inked rectangle.
        out.imageRect = QRectF(bitmap.offset, bitmap.image.deviceIndependentSize());
        out.image = std::move(bitmap.image);
        return out;
    };

    m_groups.reserve(size_t(groups.size()));
    QTextLayout layout;
    qsizetype characters = 0;
    for (const LyricMotion::WordGroup& wordGroup : groups) {
        // Only as many words as a row lays out.
        if (characters >= LyricGlyphs::maximumRowCharacters) {
            break;
        }
        Group group;
        const bool letters = LyricMotion::usesLetterAnimation(wordGroup);
        for (const LyricWord& syllable : wordGroup.syllables) {
            // Counted in UTF-16 units and compared with the limit between groups, so the group
            // that crosses the limit is still built whole.
            characters += syllable.text.size();
            LyricGlyphs::layOut(layout, syllable.text, font);
            const QTextLine text = layout.lineAt(0);
            const QList<LyricMotion::Letter>* held = wordGroup.heldLetters.find(syllable.id);
            if (letters && held) {
                // The length is the syllable's, not the letter's: one sung from 10.0 to 11.2 marks
                // each of its letters, however short their own spans are.
                const bool long_ = syllable.end - syllable.start >= 1;
                int at = 0;
                for (const LyricMotion::Letter& letter : *held) {
                    // Cursor positions count UTF-16 units, so a letter of two units moves `at` by
                    // 2. The letters must spell the syllable in order, or their edges would fall
                    // in the wrong places.
                    const qreal x0 = text.cursorToX(at);
                    const qreal x1 = text.cursorToX(at + int(letter.text.size()));
                    at += int(letter.text.size());
                    group.fragments.push_back(
                        fragment(layout, x0, std::max(x1 - x0, qreal(0)), letter.start, letter.end, long_));
                }
            } else {
                const qreal width = text.cursorToX(int(syllable.text.size())) - text.cursorToX(0);
                group.fragments.push_back(
                    fragment(layout, 0, std::max(width, qreal(0)), syllable.start, syllable.end, false));
            }
        }
        // Each group must hold at least one syllable for last(). The space after a word is part of
        // its group's width, unless the text already ends in one: at a font size of 20 the gap is
        // 4.4, and fragments of 30 and 12 make a group 46.4 wide.
        const QString& last = wordGroup.syllables.last().text;
        qreal width = !last.isEmpty() && last.back().isSpace() ? 0 : gap;
        qreal tallest = 0;
        for (const Fragment& piece : group.fragments) {
            width += piece.timing.width;
            tallest = std::max(tallest, piece.height);
        }
        group.size = QSizeF(width, group.fragments.empty() ? m_fontSize : tallest);
        m_groups.push_back(std::move(group));
    }
}

void CompositedLyricView::configureAnimations()
{
    ++m_animations;
    const bool glows = m_active && !m_reducedMotion
        && (m_style == LyricsAnimation::word || m_style == LyricsAnimation::line
            || m_style == LyricsAnimation::balanced);
    for (Group& group : m_groups) {
        for (Fragment& fragment : group.fragments) {
            fragment.animation =
                WordAnimationStyles::animation(fragment.timing, m_style, m_active, m_reducedMotion, m_fontSize);
            // Glow sprites only for a line that glows now; others drop them.
            if (glows && fragment.glowNear.isNull()) {
                // The sprites are kept while the line goes on glowing, so animating it again does
                // not blur again. Their radii depend on m_fontSize, which configure() changes just
                // before build() replaces the fragments.
                fragment.glowNear = LyricGlyphs::glow(fragment.image, 0.08 * m_fontSize);
                fragment.glowFar = LyricGlyphs::glow(fragment.image, 0.3 * m_fontSize);
            } else if (!glows) {
                fragment.glowNear = QImage();
                fragment.glowFar = QImage();
            }
        }
    }
    // The animations assigned above replaced the resting lifts, so these are worked out again from
    // the last position.
    settle();
}

void CompositedLyricView::synchronize(double position, bool playing, double now)
{
    // A position that is negative or not finite counts as 0, which keeps it out of the clock and
    // the resting lifts.
    m_clockPosition = std::isfinite(position) && position >= 0 ? position : 0;
    m_clockSample = now;
    m_playing = playing;
    settle();
    applyClock(now);
}

void CompositedLyricView::settle()
{
    // An inactive line's clock stands at 0 and cannot tell how far the song is. In the soft style
    // its resting lift depends on that, so it is taken from the sampled position instead.
    if (m_active || m_style != LyricsAnimation::soft) {
        return;
    }
    for (Group& group : m_groups) {
        for (Fragment& fragment : group.fragments) {
            fragment.animation.restingLift =
                WordAnimationStyles::softRestingLift(fragment.timing, m_clockPosition, m_reducedMotion, m_fontSize);
        }
    }
}

void CompositedLyricView::setHidden(bool hidden, double now)
{
    m_hidden = hidden;
    // Hiding freezes the clock and showing catches up. With position 10 sampled at time 100,
    // hiding a playing line at 102 freezes it at 12, and showing it at 105 goes on from 15.
    applyClock(now);
}

void CompositedLyricView::applyClock(double now)
{
    // The lower bound of 0 keeps a `now` earlier than the sample from moving the line back before
    // its sampled position.
    const double at = m_active ? m_clockPosition + (m_playing ? std::max(now - m_clockSample, 0.0) : 0.0) : 0.0;
    if (m_active && m_playing && !m_hidden) {
        m_clock.run(now, at);
    } else if (!m_clock.isFrozenAt(at)) {
        m_clock.freeze(at);
    }
}

bool CompositedLyricView::needsFrames() const
{
    // Reduce Motion drops the lift, swell and glow, but the fill still sweeps.
    return m_clock.isRunning() && m_style != LyricsAnimation::line && !m_groups.empty();
}

void CompositedLyricView::stop()
{
    m_clock.freeze(m_clock.offset);
    // The next configure builds again, whatever it is given.
    m_lineID.reset();
    // The glyph images and glow sprites go with the groups, and nothing is painted until the next
    // configure().
    m_groups.clear();
    m_centres.clear();
    m_cachedArrangement.reset();
    m_placedWidth.reset();
}

const FlowLayout::Arrangement& CompositedLyricView::arrangement(qreal width) const
{
    // Just the width is compared, so code that changes m_groups must reset the cache itself, as
    // configure() and stop() do. A call with another width overwrites what an earlier reference
    // points to.
    if (!m_cachedArrangement || m_lastLayoutWidth != width) {
        QList<QSizeF> sizes;
        sizes.reserve(qsizetype(m_groups.size()));
        for (const Group& group : m_groups) {
            sizes.append(group.size);
        }
        m_cachedArrangement = FlowLayout::arrange(sizes, width, 0);
        m_lastLayoutWidth = width;
    }
    return *m_cachedArrangement;
}

QSizeF CompositedLyricView::sizeThatFits(std::optional<qreal> width) const
{
    const qreal k = requestedScale();
    const qreal proposed = width ? *width : qreal(INFINITY);
    const FlowLayout::Arrangement& placed = arrangement(proposed / k);
    // A right-aligned line claims the full width offered, because placeFragments() moves its rows
    // to that edge; an unlimited offer has no edge, so the line's own width is given. At a scale
    // of 1.2 an offer of 300 is arranged at 250, and the size is multiplied back by 1.2.
    const qreal answerWidth = std::isfinite(proposed) && m_rightAligned ? proposed : k * placed.size.width();
    return QSizeF(answerWidth, k * placed.size.height());
}

void CompositedLyricView::placeFragments(qreal width) const
{
    if (m_placedWidth == width && m_placedRightAligned == m_rightAligned && !m_centres.empty()) {
        return;
    }
    const FlowLayout::Arrangement& placed = arrangement(width);
    // Rows are told apart by their y alone, so the groups of one row must carry exactly the same
    // value.
    std::map<qreal, qreal> rowEnds;
    if (m_rightAligned) {
        for (size_t i = 0; i < m_groups.size() && i < size_t(placed.points.size()); ++i) {
            const QPointF point = placed.points[qsizetype(i)];
            qreal& end = rowEnds[point.y()];
            end = std::max(end, point.x() + m_groups[i].size.width());
        }
    }
    m_centres.clear();
    for (size_t i = 0; i < m_groups.size() && i < size_t(placed.points.size()); ++i) {
        const Group& group = m_groups[i];
        qreal x = placed.points[qsizetype(i)].x();
        const qreal y = placed.points[qsizetype(i)].y();
        // At a width of 200, a row that ends at 150 moves right by 50. A row wider than the line
        // stays where it is instead of starting left of the edge.
        if (m_rightAligned && width - rowEnds[y] >= 0) {
            x += width - rowEnds[y];
        }
        for (const Fragment& fragment : group.fragments) {
            const qreal padding = fragment.timing.padding;
            // The root begins one padding before the text, and `x` advances by the text's width,
            // so neighbouring roots overlap. Text 30 wide at x 10, with padding 4 and a root 38
            // wide, is centred at 10 - 4 + 19 = 25, the middle of the text.
            m_centres.emplace_back(x - padding + fragment.rootSize.width() / 2,
                                   y + (group.size.height() - fragment.height) / 2 - padding
                                       + fragment.rootSize.height() / 2);
            x += fragment.timing.width;
        }
    }
    m_placedWidth = width;
    m_placedRightAligned = m_rightAligned;
}

// Pairs fragments and centres by a running index, which works because placeFragments() fills
// m_centres in this same order. Groups that got no point in the arrangement have no centre and are
// left out. The width is in layout units, so callers divide theirs by requestedScale() first.
template <class Use>
void CompositedLyricView::forEachPlaced(qreal width, Use&& use) const
{
    placeFragments(width);
    size_t index = 0;
    for (const Group& group : m_groups) {
        for (const Fragment& fragment : group.fragments) {
            if (index >= m_centres.size()) {
                return;
            }
            use(fragment, m_centres[index++]);
        }
    }
}

std::vector<QRectF> CompositedLyricView::textRects(qreal width) const
{
    const qreal k = requestedScale();
    std::vector<QRectF> out;
    forEachPlaced(width / k, [&](const Fragment& fragment, QPointF centre) {
        const qreal padding = fragment.timing.padding;
        const QRectF root = centredRoot(fragment).translated(centre);
        // Takes the padding off again, leaving the text's own width and the line height; the
        // rectangles are relative to the line's corner.
        const QRectF text(root.x() + padding, root.y() + padding, fragment.timing.width, root.height() - 2 * padding);
        out.emplace_back(text.x() * k, text.y() * k, text.width() * k, text.height() * k);
    });
    return out;
}

QRegion CompositedLyricView::changedArea(const QRectF& rect, double from, double to) const
{
    const double low = std::min(from, to);
    const double high = std::max(from, to);
    // The two times may come in either order. Equal times, or one that is not a number, give an
    // empty region.
    if (!(high > low)) {
        return {};
    }
    // A track holds its ends, so it changes only inside its own span.
    const auto moves = [&](const auto& track) {
        // For a track that begins at 10 and lasts 0.5, the interval from 10.2 to 10.3 counts. The
        // one from 9 to 10 does not, since the value at 10 is still the starting one.
        return !track.isEmpty() && low < track.begin + track.duration && high > track.begin;
    };
    return reach(rect, [&](const FragmentAnimation& animation) {
        return moves(animation.locations) || moves(animation.translationY) || moves(animation.scale)
            || moves(animation.shadowOpacity) || moves(animation.shadowRadius);
    });
}

QRegion CompositedLyricView::paintedArea(const QRectF& rect) const
{
    return reach(rect, [](const FragmentAnimation&) { return true; });
}

QRect CompositedLyricView::paintedBounds(const QRectF& rect) const
{
    // The same rectangles as paintedArea(), joined into one bounding rectangle.
    QRect bounds;
    forEachReach(rect, [&](const Fragment&, const QRect& reach) { bounds |= reach; });
    return bounds;
}

template <class Use>
void CompositedLyricView::forEachReach(const QRectF& rect, Use&& use) const
{
    if (m_groups.empty()) {
        return;
    }
    const qreal k = requestedScale();
    // Past the root: the far glow around the glyphs (three boxes of 0.15 of
    // the size, rounded to whole pixels) and the highest lift; the swell
    // grows the root itself.
    const qreal margin = 0.52 * m_fontSize + 2;
    forEachPlaced(rect.width() / k, [&](const Fragment& fragment, QPointF centre) {
        // The factor 1.05 has to cover the largest swell, or moving pixels would fall outside the
        // area reported for repainting. At a font size of 20 the margin is 12.4, so a root of 38
        // by 28 grows to 64.7 by 54.2.
        const QSizeF grown = fragment.rootSize * 1.05 + QSizeF(2 * margin, 2 * margin);
        const QPointF corner = centre - QPointF(grown.width() / 2, grown.height() / 2);
        // Rounded outwards to whole units, so partly covered edges are included.
        use(fragment, QRectF(rect.topLeft() + k * corner, k * grown).toAlignedRect());
    });
}

QRegion CompositedLyricView::reach(const QRectF& rect, const std::function<bool(const FragmentAnimation&)>& which) const
{
    QRegion area;
    forEachReach(rect, [&](const Fragment& fragment, const QRect& reach) {
        if (which(fragment.animation)) {
            area |= reach;
        }
    });
    return area;
}

void CompositedLyricView::paint(QPainter& painter, const QRectF& rect, double now, const RasterTarget* pixels) const
{
    if (m_groups.empty()) {
        return;
    }
    const qreal k = requestedScale();
    // Read once, so that all fragments of the line are drawn for the same moment.
    const double time = m_clock.time(now);
    const QTransform outer = painter.transform();
    const double opacity = painter.opacity();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, k != 1);
    // A repaint of a few moving words clips the line to them: the fragments
    // that cannot reach the clip are passed over.
    const std::optional<QRectF> clip =
        painter.hasClipping() ? std::optional(outer.mapRect(painter.clipBoundingRect())) : std::nullopt;
    forEachPlaced(rect.width() / k, [&](const Fragment& fragment, QPointF centre) {
        const FragmentAppearance look = WordAnimationStyles::appearance(fragment.animation, time);
        // Each fragment starts again from the painter's original transform. Later calls act closer
        // to the glyphs: the swell is applied first, around the fragment's centre at the origin,
        // then the lift and place in the line, the resize scale and the line's corner.
        QTransform local = outer;
        local.translate(rect.x(), rect.y());
        local.scale(k, k);
        local.translate(centre.x(), centre.y() + look.lift);
        if (look.scale != 1) {
            local.scale(look.scale, look.scale);
        }
        painter.setTransform(local);
        const QRectF root = centredRoot(fragment);
        if (fragment.image.isNull()) {
            return;
        }
        const QRectF inked = fragment.imageRect.translated(root.topLeft());
        // Drawn pixel for pixel, the glyphs land on whole pixels where the
        // painter rounds them to unclipped: clipped, it drops the row or
        // column it rounded onto at the clip's edge, so a line repainted in
        // parts would differ from one painted whole.
        const QTransform device = painter.deviceTransform();
        const qreal ratio = fragment.image.devicePixelRatio();
        std::optional<QPoint> landed;
        // Holds when one image pixel covers exactly one device pixel. A swollen or resized
        // fragment fails this and keeps its fractional position.
        if (device.type() <= QTransform::TxScale && device.m11() == ratio && device.m22() == ratio) {
            const QPointF at = device.map(inked.topLeft());
            // The correction is added after the mapping, in logical units, hence the division. On
            // a target with a pixel ratio of 2, a corner at 101.3 rounds to 101 and moves by
            // -0.15, which is -0.3 device pixels.
            local *=
                QTransform::fromTranslate((std::round(at.x()) - at.x()) / ratio, (std::round(at.y()) - at.y()) / ratio);
            painter.setTransform(local);
            landed = QPoint(int(std::round(at.x())), int(std::round(at.y())));
        }
        if (clip) {
            // The far glow reaches farthest.
            const qreal margin =
                fragment.glowFar.isNull() ? 0 : LyricGlyphs::glowMargin(fragment.glowFar, fragment.image);
            // `local` contains the outer transform, so this rectangle and the clip are in the same
            // coordinates. The extra unit on each side allows for rounding.
            const QRectF reach = local.mapRect(inked.adjusted(-margin, -margin, margin, margin));
            if (!reach.adjusted(-1, -1, 1, 1).intersects(*clip)) {
                return;
            }
        }
        // On whole pixels at its own size, a fragment is laid from its
        // kept images: a painter's opacity and clip cost many times that.
        if (pixels && landed && k == 1 && look.scale == 1 && FadedLay::enabled()
            && ratio == pixels->image->devicePixelRatio()) {
            // This goes around the painter, so its opacity is passed along as an argument.
            layFragment(*pixels, *landed, fragment, root, inked, look, m_fontSize, opacity);
            return;
        }
        paintGlow(painter, fragment, inked, look, m_fontSize, opacity);
        painter.setOpacity(opacity * look.baseOpacity);
        painter.drawImage(inked, fragment.image);
        paintHighlight(painter, fragment.image, root, inked, look.mask, opacity * look.highlightOpacity);
    });
    // Undoes what the fragments set. The returns above leave just the lambda, so this is reached
    // after them as well.
    painter.setTransform(outer);
    painter.setOpacity(opacity);
}

bool CompositedLyricView::laysWhole() const
{
    // Tells whether lay() can stand in for paint(): images laid pixel for pixel cannot be
    // stretched. The loop looks for a scale track and not at the present scale, so the answer does
    // not change as the clock runs.
    if (requestedScale() != 1) {
        return false;
    }
    for (const Group& group : m_groups) {
        for (const Fragment& fragment : group.fragments) {
            if (!fragment.animation.scale.isEmpty()) {
                return false;
            }
        }
    }
    return true;
}

void CompositedLyricView::lay(const RasterTarget& pixels, QPoint origin, const QRectF& rect, double now,
                              double opacity) const
{
    const double time = m_clock.time(now);
    // Where paint() lands each fragment: its glyph image's corner, rounded
    // to the pixel.
    forEachPlaced(rect.width(), [&](const Fragment& fragment, QPointF centre) {
        if (fragment.image.isNull()) {
            return;
        }
        const FragmentAppearance look = WordAnimationStyles::appearance(fragment.animation, time);
        const QRectF root = centredRoot(fragment);
        const QRectF inked = fragment.imageRect.translated(root.topLeft());
        // Neither requestedScale() nor a device pixel ratio is applied here, so the caller needs
        // laysWhole() to be true and one layout unit to equal one pixel.
        const QPointF at = QPointF(origin) + rect.topLeft() + centre + QPointF(0, look.lift) + inked.topLeft();
        layFragment(pixels, QPoint(int(std::round(at.x())), int(std::round(at.y()))), fragment, root, inked, look,
                    m_fontSize, opacity);
    });
}

} // namespace vt
