#pragma once

#include "LyricPointerArea.h"
#include "LyricVocalGroups.h"
#include "LyricsDocument.h"
#include "LyricsIntroDots.h"
#include "PlaybackSyncedLine.h"
#include "TweenCurve.h"

#include "core/LyricsTimeline.h"
#include "raster/GaussianBlur.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRegion>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

class Accessibility;
class Clock;
class ClockTimer;
class FrameClock;
class FrameClockSubscription;
class LyricViewHost;
struct RasterTarget;
class UrlOpener;
class WindowMover;
class WindowVisibility;

// The scrolling lyric column of the current song: one painted document of
// rows with its own fractional scroll offset. The lines near the active line
// are bright and sharp and fade and blur with distance; the column follows
// the active line, waking exactly at line boundaries, until the user scrolls
// it by hand, and returns to following three seconds after the last scroll.
// A click on a timed line seeks there; the top and bottom edges fade out.
class LyricsStack final : public QWidget {
    Q_OBJECT
public:
    // The identity of the line-timing pass: a change of any field starts it
    // anew.
    struct TimingTaskKey {
        std::optional<QUuid> line;
        int jump = 0;
        bool playing = false;
        bool visible = false;
        double sample = 0;

        friend bool operator==(const TimingTaskKey&, const TimingTaskKey&) = default;
    };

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
    int activeIndex() const { return m_activeIndex; }
    // The active index the rows show: -1 during a long intro.
    int displayedActiveIndex() const { return m_shownActive; }
    int followIndex() const { return m_shownFollow; }
    const QSet<int>& singingIndices() const { return m_singing; }
    bool lyricsFinished() const { return m_finished; }
    bool browsing() const { return m_browsing; }
    int scrollActivityRevision() const { return m_scrollActivity; }
    std::optional<int> hoveredIndex() const { return m_hovered; }
    const LyricsTimeline& displayedLyrics() const { return m_displayed; }
    const LyricsDocument& document() const { return m_document; }
    // The scroll offset at the frame clock's time now.
    qreal scrollOffset() const;
    bool isGliding() const { return m_glide.has_value(); }
    // A row's opacity and blur radius as painted now.
    double rowOpacity(int index) const;
    double rowBlur(int index) const;

    // The line-timing timer is waiting, and how often it has woken.
    bool isTimingScheduled() const { return m_timingTimer != nullptr; }
    int timingWakeCount() const { return m_timingWakes; }
    bool isTicking() const;
    // How often the document has been laid out, and how many word-timed
    // lines hold their glyphs.
    int layoutCount() const { return m_layouts; }
    // How often a row image has been painted, and a blurred variant of one
    // made.
    int rowRenderCount() const { return m_rowRenders; }
    int rowBlurCount() const { return m_rowBlurs; }
    int wordLineViewCount() const { return int(m_wordLines.size()); }
    // The word-timed line that draws `line`, while the column keeps one.
    const PlaybackSyncedLine* wordLine(const QUuid& line) const;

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct RowLook {
        Tween opacity;
        Tween blur;
    };
    // What a row image was painted from.
    struct ImageKey {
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

        friend bool operator==(const ImageKey&, const ImageKey&) = default;
    };
    struct RowImage {
        ImageKey key;
        QImage sharp;
        // The pixels of `sharp` that hold anything.
        QRect ink;
        // Blur variants by quarter points of radius.
        std::map<int, QImage> blurred;
        // The image's margin around the row's frame, in points.
        qreal margin = 0;
        bool used = false;
    };
    struct Glide {
        int id = 0;
        QPointF anchor;
        double from = 0;
        double start = 0;
        TweenCurve curve;
    };
    // The heights measured for the rows, valid for one width.
    struct TextHeight {
        QString text;
        QFont font;
        friend bool operator==(const TextHeight&, const TextHeight&) = default;
        friend size_t qHash(const TextHeight& key, size_t seed = 0) { return qHashMulti(seed, key.text, key.font); }
    };
    struct WordsHeight {
        QUuid line;
        qreal fontSize = 0;
        bool background = false;
        friend bool operator==(const WordsHeight&, const WordsHeight&) = default;
        friend size_t qHash(const WordsHeight& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.line, key.fontSize, key.background);
        }
    };
    struct Measured {
        qreal width = 0;
        qreal scale = 0;
        bool resizing = false;
        friend bool operator==(const Measured&, const Measured&) = default;
    };
    // What the rows' looks were last aimed at.
    struct LookState {
        int active = -1;
        QSet<int> singing;
        std::optional<int> hovered;
        bool finished = false;
        LyricSyncKind kind = LyricSyncKind::staticText;
        bool reduceMotion = false;
        int document = 0;
    };
    enum class Cause { none, active, hover };

    void evaluate();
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
    Shown shown() const;
    void rebuild(bool first);
    void relayout();
    // The sung word lines, brought up to the host's state.
    void updateSungLines();
    void refreshDerived();
    void updateRowTargets(Cause cause);
    void restartTiming();
    void timingPass();
    void followChanged(int follow);
    void finishedChanged(bool finished);
    void scheduleReturn();
    void returnToFollowing();
    int followIndexNow() const;
    // Scrolls the row `id` to `anchor` of the viewport; no curve jumps.
    void scrollTo(int id, QPointF anchor, std::optional<TweenCurve> curve);
    void scrollToFollowTarget(std::optional<TweenCurve> curve, bool now);
    void setHovered(std::optional<int> index);
    // A glide or a row tween: every row moves.
    bool movesAsAWhole() const;
    // Where the sung word lines and the running dots are.
    QRect rowsMovingOnTheirOwn() const;
    // What of them changed since the last frame: the words that moved in a
    // sung line (all of a line just shown or touched), the running dots.
    QRegion takeRowsMovedOnTheirOwn();
    // The rows that move by their own clock now, each with its frame in the
    // view.
    std::vector<std::pair<const LyricsDocument::Row*, QRectF>> rowsOnTheirOwnClock() const;
    void updateFrames();
    void frame(double frameTime);
    double now() const;
    bool reduceMotion() const;
    bool seekable(const LyricsDocument::Row& row) const;
    bool isSung(int index) const { return m_singing.contains(index); }
    QPointF anchor() const { return LyricsDocument::followAnchor(m_activeAtTop); }
    void deferred(std::function<void()> work);

    // The line's painter, brought up to the host's state.
    PlaybackSyncedLine& syncedLine(const LyricLine& line, int index, qreal fontSize);
    // What a dots row is drawn from now.
    LyricsIntroDots::Inputs dots(const LyricsDocument::Row& row) const;
    const QImage& rowImage(const LyricsDocument::Row& row, double blur, qreal& margin);
    // The painted column is kept in a layer: what changed is marked stale
    // and repainted, and every paint copies the layer.
    void invalidate();
    void invalidate(const QRegion& area);
    // Gives a layer the column's size; true when it was made anew.
    bool fitLayer(QImage& layer) const;
    // Paints `dirty` of a layer as the column stands at `at`; false when the
    // column is too short to show anything.
    bool renderLayer(QImage& layer, double at, const QRect& dirty);
    void drawLayer(QPainter& target, const QImage& layer, const QRect& area) const;
    // Marks which of the layer's tiles that `pixels` touches hold ink, and
    // lays the inked ones over a backing store's pixels.
    void markInk(const QRect& pixels);
    void layInked(const RasterTarget& target) const;
    // The layer's tiles across and down.
    QSize inkTiles() const
    {
        return {(m_layer.width() + inkTileWidth - 1) / inkTileWidth,
                (m_layer.height() + inkTileHeight - 1) / inkTileHeight};
    }
    void paintRow(QPainter& painter, const LyricsDocument::Row& row, const QRectF& frame, double now);
    // Drops the row images no frame has used lately.
    void trimCaches();
    // Row image pixels: one of the spares of that size, else new ones; and
    // what a row image no longer needs, kept as a spare.
    QImage rowBuffer(QSize pixels);
    void release(QImage image);
    void releaseVariants(RowImage& image);

    LyricViewHost& m_host;
    Clock& m_clock;
    FrameClock& m_frameClock;
    Accessibility& m_accessibility;
    WindowMover& m_mover;
    UrlOpener& m_opener;
    WindowVisibility* m_visibility;
    std::unique_ptr<FrameClockSubscription> m_frames;

    // The column's state.
    bool m_activeAtTop = false;
    bool m_built = false;
    bool m_rebuilt = false;
    bool m_derived = false;
    bool m_shownFinished = false;
    std::optional<QUuid> m_builtFirstLine;
    QHash<QUuid, QUuid> m_parents;
    LyricsTimeline m_displayed;
    QList<LyricVocalGroups::Group> m_groups;
    int m_activeIndex = -1;
    QSet<int> m_singing;
    bool m_finished = false;
    bool m_browsing = false;
    int m_scrollActivity = 0;
    std::optional<int> m_hovered;
    int m_lastFollowJump = 0;
    int m_seenJump = 0;
    int m_shownActive = -1;
    // At the last evaluation: the model publishes twice a second even while
    // nothing the column shows changes (a paused song), and only a change
    // repaints it.
    std::optional<Shown> m_evaluated;
    int m_shownFollow = -1;

    // Timing and browsing.
    std::optional<TimingTaskKey> m_timingKey;
    std::unique_ptr<ClockTimer> m_timingTimer;
    int m_timingWakes = 0;
    std::unique_ptr<ClockTimer> m_returnTimer;

    // The document and its scrolling.
    LyricsDocument m_document;
    // Counts the documents that differ from the one before.
    int m_documentRevision = 0;
    int m_layouts = 0;
    std::optional<LyricsDocument::Inputs> m_laidOut;
    std::optional<QUuid> m_publishedLayout;
    qreal m_offset = 0;
    std::optional<Glide> m_glide;
    // Where following last put the column, kept through relayouts.
    std::optional<std::pair<int, QPointF>> m_followed;

    // Painting.
    QHash<int, RowLook> m_looks;
    // The rows whose look may still be tweening.
    QSet<int> m_tweening;
    std::optional<LookState> m_lookState;
    QHash<QUuid, std::shared_ptr<PlaybackSyncedLine>> m_wordLines;
    std::optional<Measured> m_measured;
    QHash<TextHeight, qreal> m_textHeights;
    QHash<WordsHeight, qreal> m_wordsHeights;
    // By line id, or by kind and index for the rows without a line.
    QHash<QUuid, RowImage> m_lineImages;
    QHash<quint64, RowImage> m_otherImages;
    std::vector<QImage> m_spareImages;
    qsizetype m_spareBytes = 0;
    int m_rowRenders = 0;
    int m_rowBlurs = 0;
    // By deviation in pixels, each with its scratch lines.
    std::map<double, GaussianBlur> m_blurs;
    LyricsIntroDots m_dots;
    QImage m_layer;
    QRegion m_stale;
    // Which tiles of the layer hold any ink: most of the column is clear
    // between and beside its lines, and is not laid on each frame.
    static constexpr int inkTileWidth = 32;
    static constexpr int inkTileHeight = 8;
    std::vector<quint8> m_layerInk;
    // paintColumn's own layer.
    QImage m_scratch;
    // What the last frame moved, painted once more when it stops.
    bool m_movedAsAWhole = false;
    QRegion m_movedOnTheirOwn;
    double m_frameTime = 0;

    // The pointer.
    LyricPointerGesture m_pointer;
    std::optional<int> m_pressedRow;
};

} // namespace vt
