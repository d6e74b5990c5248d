#pragma once

#include "FlowLayout.h"
#include "LineClock.h"
#include "WordAnimationStyles.h"

#include "core/LyricsAnimation.h"
#include "core/LyricsTimeline.h"
#include "model/LyricMotion.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace vt {

struct RasterTarget;

// A word-timed line drawn from one glyph image per syllable or held letter
// (a fragment), swept, lifted and lit in playback time. It lays the word
// groups out in rows, keeps its own line clock, and paints into any painter
// at a frame time: a widget or a lyric column's row hosts it.
class CompositedLyricView {
public:
    struct Fragment {
        FragmentTiming timing;
        // The line height, in points.
        qreal height = 0;
        // The inked glyphs at the rendered scale, placed at `imageRect`
        // (points) inside the root; a null image is a fragment without an
        // image (nothing inked, or none could be made).
        QImage image;
        QRectF imageRect;
        // The glyphs with `padding` around them on every side.
        QSizeF rootSize;
        FragmentAnimation animation;
        // The glow: the glyphs blurred at a small and a large radius.
        QImage glowNear;
        QImage glowFar;
    };

    struct Group {
        std::vector<Fragment> fragments;
        // Width: the fragments and the trailing gap; height: the tallest.
        QSizeF size;
    };

    // What a configure() call did.
    enum class Change { nothing, resized, reanimated, rebuilt };

    CompositedLyricView();

    Change configure(const LyricLine& line, const QList<LyricMotion::WordGroup>& groups, qreal fontSize, qreal scale,
                     bool active, bool reduceMotion, LyricsAnimation style, bool rightAligned, bool isBackground,
                     bool resizing);
    // Hands in the playback position sampled at the frame clock's `now`.
    void synchronize(double position, bool playing, double now);
    // A hidden view freezes its clock where it stands.
    void setHidden(bool hidden, double now);
    // Releases the fragments and stops the clock; the next configure()
    // builds them again.
    void stop();

    // The size of `line` at `fontSize` for a width, as a view configured
    // with it answers, without rendering its glyphs.
    static QSizeF measure(const LyricLine& line, const QList<LyricMotion::WordGroup>& groups, qreal fontSize,
                          bool isBackground, qreal width);

    // Rows at the rendered size for a width in points.
    const FlowLayout::Arrangement& arrangement(qreal width) const;
    // The size for a proposed width (none: the natural single-row width).
    QSizeF sizeThatFits(std::optional<qreal> width) const;
    // The text of every fragment at rest, in order, for a line drawn `width`
    // points wide (without lift, swell or padding).
    std::vector<QRectF> textRects(qreal width) const;
    // Paints the line into `rect` at the frame clock's time `now`; with the
    // painter's own pixels given, lays there what lands on whole pixels.
    void paint(QPainter& painter, const QRectF& rect, double now, const RasterTarget* pixels = nullptr) const;
    // Whether every fragment, at every time, lands on whole pixels at its
    // own size at one device pixel per point: no live resize, no swell.
    bool laysWhole() const;
    // Lays the line, as paint() draws it into `rect` at `opacity`, straight
    // into pixels at one pixel per point, `origin` the rect's coordinates'
    // origin there; only where it laysWhole().
    void lay(const RasterTarget& pixels, QPoint origin, const QRectF& rect, double now, double opacity) const;
    // What of the line painted into `rect` looks different at the clock time
    // `to` than at `from`: the reach of each fragment that moves between
    // them, its lift, swell and glow included, in whole pixels.
    QRegion changedArea(const QRectF& rect, double from, double to) const;
    // All the line may paint into `rect`, whatever the time.
    QRegion paintedArea(const QRectF& rect) const;
    // Its bounds, without the region's cost.
    QRect paintedBounds(const QRectF& rect) const;

    // The clock runs: active, playing and not hidden.
    bool isRunning() const { return m_clock.isRunning(); }
    // Frames are needed to show the sweep: running, with a word style.
    bool needsFrames() const;
    double clockTime(double now) const { return m_clock.time(now); }
    const LineClock& clock() const { return m_clock; }

    const std::vector<Group>& groups() const { return m_groups; }
    std::optional<QUuid> lineID() const { return m_lineID; }
    qreal fontSize() const { return m_fontSize; }
    qreal requestedFontSize() const { return m_requestedFontSize; }
    qreal scale() const { return m_scale; }
    bool active() const { return m_active; }
    bool reducedMotion() const { return m_reducedMotion; }
    LyricsAnimation style() const { return m_style; }
    bool rightAligned() const { return m_rightAligned; }
    bool isBackground() const { return m_isBackground; }
    const QString& accessibleText() const { return m_text; }
    int rebuildCount() const { return m_rebuilds; }
    int animationCount() const { return m_animations; }

private:
    // Lays the fragments out and, unless only measuring, renders them.
    void build(const LyricLine& line, const QList<LyricMotion::WordGroup>& groups, bool render = true);
    void configureAnimations();
    void settle();
    void applyClock(double now);
    void placeFragments(qreal width) const;
    // The rendered size's scale to the requested one.
    qreal requestedScale() const { return m_fontSize > 0 ? m_requestedFontSize / m_fontSize : 1; }
    // Calls `use(fragment, centre)` for every fragment placed at `width`
    // (rendered points), in order.
    template <class Use>
    void forEachPlaced(qreal width, Use&& use) const;
    // Calls `use(fragment, reach)` with the reach of every fragment placed
    // in `rect`, in whole pixels.
    template <class Use>
    void forEachReach(const QRectF& rect, Use&& use) const;
    // The union of the reach of the fragments `which` picks.
    QRegion reach(const QRectF& rect, const std::function<bool(const FragmentAnimation&)>& which) const;

    LineClock m_clock;
    std::vector<Group> m_groups;
    std::optional<QUuid> m_lineID;
    QString m_text;
    qreal m_fontSize = 0;
    qreal m_requestedFontSize = 0;
    qreal m_scale = 1;
    bool m_active = false;
    bool m_reducedMotion = false;
    LyricsAnimation m_style = LyricsAnimation::word;
    bool m_rightAligned = false;
    bool m_isBackground = false;
    bool m_hidden = false;
    double m_clockPosition = 0;
    double m_clockSample = 0;
    bool m_playing = false;
    // Caches of the layout for one width.
    mutable std::optional<qreal> m_lastLayoutWidth;
    mutable std::optional<FlowLayout::Arrangement> m_cachedArrangement;
    // Root centres of every fragment in order, for the placed width.
    mutable std::vector<QPointF> m_centres;
    mutable std::optional<qreal> m_placedWidth;
    mutable bool m_placedRightAligned = false;
    int m_rebuilds = 0;
    int m_animations = 0;
};

} // namespace vt
