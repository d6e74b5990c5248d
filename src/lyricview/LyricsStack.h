#pragma once

#include "LyricLayer.h"
#include "LyricLineTiming.h"
#include "LyricLiveRows.h"
#include "LyricPointerArea.h"
#include "LyricRowImages.h"
#include "LyricRowLooks.h"
#include "LyricScroller.h"
#include "LyricsDocument.h"
#include "LyricsLayout.h"
#include "PlaybackSyncedLine.h"
#include "TweenCurve.h"

#include "core/LyricsTimeline.h"
#include "raster/GaussianBlur.h"

#include <QPointF>
#include <QRegion>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class Accessibility;
class Clock;
class FrameClock;
class FrameClockSubscription;
class LyricViewHost;
class UrlOpener;
class WindowMover;
class WindowVisibility;
struct RasterTarget;

// The scrolling lyric column of the current song: one painted document of
// rows with its own fractional scroll offset. The lines near the active line
// are bright and sharp and fade and blur with distance; the column follows
// the active line, waking exactly at line boundaries, until the user scrolls
// it by hand, and returns to following three seconds after the last scroll.
// A click on a timed line seeks there; the top and bottom edges fade out.
class LyricsStack final : public QWidget {
    Q_OBJECT
public:
    enum class Edge { top, bottom };

    // `clock` paces the line timing and the return from browsing (the
    // model's clock); null frame clock, accessibility, mover and opener are
    // the application's.
    LyricsStack(LyricViewHost& host, Clock& clock, QWidget* parent = nullptr, FrameClock* frameClock = nullptr,
                Accessibility* accessibility = nullptr, WindowMover* mover = nullptr, UrlOpener* opener = nullptr);
    ~LyricsStack() override;

    // Holds the active line near the top instead of the centre.
    void setActiveAtTop(bool top);
    bool activeAtTop() const { return m_activeAtTop; }

    // The column's state.
    int activeIndex() const { return m_timing.activeIndex(); }
    // The active index the rows show: -1 during a long intro.
    int displayedActiveIndex() const { return m_shownActive; }
    int followIndex() const { return m_shownFollow; }
    const QSet<int>& singingIndices() const { return m_timing.singing(); }
    bool lyricsFinished() const { return m_timing.finished(); }
    bool browsing() const { return m_scroller.browsing(); }
    int scrollActivityRevision() const { return m_scroller.activityRevision(); }
    std::optional<int> hoveredIndex() const { return m_hovered; }
    const LyricsTimeline& displayedLyrics() const { return m_timing.displayed(); }
    const LyricsDocument& document() const { return m_layout.document(); }
    // The scroll offset at the frame clock's time now.
    qreal scrollOffset() const { return m_scroller.offset(); }
    bool isGliding() const { return m_scroller.isGliding(); }
    // A row's opacity and blur radius as painted now.
    double rowOpacity(int index) const;
    double rowBlur(int index) const;

    // The line-timing timer is waiting, and how often it has woken.
    bool isTimingScheduled() const { return m_timing.isScheduled(); }
    int timingWakeCount() const { return m_timing.wakeCount(); }
    bool isTicking() const;
    // How often the document has been laid out, and how many word-timed
    // lines hold their glyphs.
    int layoutCount() const { return m_layout.count(); }
    // How often a row image has been painted, and a blurred variant of one
    // made.
    int rowRenderCount() const { return m_images.renderCount(); }
    int rowBlurCount() const { return m_images.blurCount(); }
    int wordLineViewCount() const { return m_liveRows.wordLineCount(); }
    // The word-timed line that draws `line`, while the column keeps one.
    const PlaybackSyncedLine* wordLine(const QUuid& line) const { return m_liveRows.findWordLine(line); }

    // What a click or an assistive press on a row does.
    void activateRow(int index);
    void openCreditLink(int creditIndex);
    // The accessibility scroll actions.
    void scrollToEdge(Edge edge);
    // One unit of the user's own scrolling, as each wheel event gives.
    void userScrolled();

    // Paints the column (or only `area` of it) as it stands at the frame
    // time `now`.
    void paintColumn(QPainter& painter, double now, std::optional<QRect> area = std::nullopt);
    // Paints the column from its kept layer at the painter's origin, as its
    // paint event does, for a window that composites it with its other
    // views instead of sending it paint events.
    void paintComposited(QPainter& painter);
    // How the column asks for its changed parts (its own coordinates) to
    // be painted: by default its own update(); a window compositing it
    // repaints them its own way.
    void setRepaint(std::function<void(const QRegion&)> repaint) { m_repaint = std::move(repaint); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Paints the stale parts of `area` into the kept layer and gives the
    // column it shows.
    LyricLayer::Column refreshLayer(const QRect& area);

    using Cause = LyricRowLooks::Cause;
    using Row = LyricsDocument::Row;

    // What the column shows beyond its document, as of an evaluation.
    struct Shown {
        int active = -1;
        QSet<int> singing;
        bool finished = false;
        double position = 0;
        bool playing = false;
        LyricsAnimation style = LyricsAnimation::line;
        bool resizing = false;
        qreal offset = 0;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    void evaluate();
    Shown shown() const;
    // A new song: what the column showed of the old one goes.
    void rebuild(bool first);
    void relayout();
    // The sung word lines, brought up to the host's state.
    void updateSungLines();
    void refreshDerived();
    void updateRowTargets(Cause cause);
    void followChanged(int follow);
    void finishedChanged(bool finished);
    // Scrolls the row `id` to `anchor` of the viewport; no curve jumps.
    void scrollTo(int id, QPointF anchor, std::optional<TweenCurve> curve);
    void scrollToFollowTarget(std::optional<TweenCurve> curve, bool now);
    int followIndexNow() const { return m_timing.followIndex(m_timing.currentIndex()); }
    void setHovered(std::optional<int> index);
    // A glide or a row tween: every row moves.
    bool movesAsAWhole() const;
    // The rows that move by their own clock now, each with its frame in the
    // view; none while the column cannot be seen.
    LyricLiveRows::Placed rowsOnTheirOwnClock() const;
    void updateFrames();
    void updateFrames(const LyricLiveRows::Placed& live);
    void frame(double frameTime);
    double now() const;
    bool reduceMotion() const;
    bool isSung(int index) const { return m_timing.isSung(index); }
    QPointF anchor() const { return LyricsDocument::followAnchor(m_activeAtTop); }
    void deferred(std::function<void()> work);

    // The line's painter, brought up to the host's state.
    PlaybackSyncedLine& syncedLine(const LyricLine& line, int index, qreal fontSize);
    LyricLiveRows::Look liveLook() const;
    LyricRowImages::Shown rowImage(const Row& row, double blur);
    // The painted column is kept in a layer: what changed is marked stale
    // and repainted, and every paint copies the layer.
    void invalidate();
    void invalidate(const QRegion& area);
    LyricLayer::Column layerColumn() const;
    // Paints the rows that reach into `dirty` as they stand at `at`, and
    // gives where each may have painted. With `pixels`, a row drawn from its
    // kept image is laid straight into them where it lands on whole pixels.
    // With `sungApart`, the sung word lines are left out, to be laid over.
    std::vector<QRectF> paintRows(QPainter& painter, const QRect& dirty, double at, const RasterTarget* pixels,
                                  bool sungApart = false);
    QRectF paintRow(QPainter& painter, const Row& row, const QRectF& frame, double now, const RasterTarget* pixels);
    // A row drawn from its kept image: the image, and the opacity it is
    // drawn at.
    struct KeptRow {
        LyricRowImages::Shown shown;
        qreal opacity = 1;
    };
    KeptRow keptRow(const Row& row);
    // The rows that may paint into `area`, as a range of the document's.
    std::pair<qsizetype, qsizetype> rowsReaching(const QRect& area) const;
    // Where a row stands in the column at the pixel ratio `scale`.
    QRectF shownFrame(const Row& row, qreal scale) const;
    // Where a row's kept image lands for its frame: its corner, its ink,
    // and the device pixel of the corner where that is a whole one.
    struct Landing {
        Landing(const LyricRowImages::Shown& shown, const QRectF& frame);
        QPointF corner;
        QRectF painted;
        std::optional<QPoint> pixel;
    };
    // Whether every row in view may be laid straight into pixels, edge fade
    // and all, skipping the layer.
    bool laysRowsStraight() const;
    // Lays every row in view into `target`, the column's origin at its
    // offset, as the layer laid there would show them.
    void layRows(const RasterTarget& target);
    // Drops the row images and painters no frame has used lately.
    void trimCaches();
    // Whether the sung word lines may be laid over the layer, straight into
    // the window's pixels, given pixels to lay them in: nothing the layer
    // does to its rows would change them there.
    bool laysSungApart() const;
    // Whether the sung word line of `row` lands on whole pixels at its own
    // size, wholly inside the band the edge fade leaves alone.
    bool laysClearOfTheFade(const Row& row) const;
    // Lays the sung word lines over the laid layer, the column's origin at
    // `origin` in the pixels.
    void laySung(const RasterTarget& pixels, QPoint origin);
    // Brings the layer up to date in `area` and lays it into `target`, or
    // has `draw` draw it where there is none.
    void paintFromLayer(const std::optional<RasterTarget>& target, const QRect& area,
                        const std::function<void(const LyricLayer::Column&)>& draw);
    // Asks for `area` to be painted again without marking the layer stale.
    void askRepaint(const QRegion& area);

    LyricViewHost& m_host;
    FrameClock& m_frameClock;
    Accessibility& m_accessibility;
    UrlOpener& m_opener;
    WindowVisibility* m_visibility;
    std::unique_ptr<FrameClockSubscription> m_frames;

    LyricLineTiming m_timing;
    LyricsLayout m_layout;
    LyricScroller m_scroller;
    LyricRowLooks m_looks;
    LyricLiveRows m_liveRows;
    LyricRowImages m_images;
    std::function<void(const QRegion&)> m_repaint;
    LyricLayer m_layer;

    // What the column shows of the timing.
    bool m_activeAtTop = false;
    bool m_rebuilt = false;
    bool m_derived = false;
    int m_shownActive = -1;
    int m_shownFollow = -1;
    bool m_shownFinished = false;
    int m_lastFollowJump = 0;
    int m_seenJump = 0;
    std::optional<QUuid> m_publishedLayout;
    // At the last evaluation: the model publishes twice a second even while
    // nothing the column shows changes (a paused song), and only a change
    // repaints it.
    std::optional<Shown> m_evaluated;

    // The pointer.
    std::optional<int> m_hovered;
    WindowDragGesture m_pointer;
    std::optional<int> m_pressedRow;
};

} // namespace vt
