// The player's processor cost on a real display: the whole application
// showing the preview (its animated background and word-timed lyrics at 60
// frames a second in the default 640 x 440 panel) against the floor of a
// plain window of that size filled and flushed at the same rate, both as
// processes of their own, side by side, each on a private Xvfb display; the
// same for the player following a playing song with a cover, which the
// moving background warps (the preview has no cover, so it shows the
// colour fields); and the player with playback paused, which must cost next
// to nothing. Beside each process, the work of its X server (and of
// xcompmgr where one runs) in the same window. And where the player with a
// cover spends: the player beside itself without its lyric column, without
// the block beside it, or without both. The cover case at three window
// widths, each against a floor of its own size (full screen at 1920), and a
// word-timed song of 10,000 lines beside one of 60. The player with a cover
// also against the least work its look needs, and its frames just after a
// line change against its steady ones. Under CTest each
// comparison is one round of two seconds (the wider windows without a
// compositor only); VT_BENCH_FULL=1 gives six alternating rounds of 8 s
// (10 s paused).

#include "cinema/CinemaArtwork.h"
#include "cinema/PlaybackBar.h"
#include "cinema/PlayerArtworkBackground.h"
#include "cinema/PlayerBackgroundHost.h"
#include "cinema/PlayerCinemaHost.h"
#include "cinema/PlayerFrame.h"
#include "cinema/TrackMetaView.h"
#include "cinema/VersetideCinemaView.h"
#include "cinema/WidgetModeClickArea.h"
#include "lyricview/LyricsStack.h"
#include "lyricview/PlayerModelLyricHost.h"
#include "lyricview/WordAnimationStyles.h"
#include "model/ModelHarness.h"
#include "platform/FrameClock.h"
#include "platform/X11WindowStates.h"
#include "raster/FadedLay.h"
#include "raster/KeptLayer.h"
#include "raster/RasterTarget.h"
#include "shell/PlayerContent.h"
#include "shell/PlayerOverlayPanel.h"
#include "shell/PlayerView.h"
#include "support/ImageDifference.h"
#include "support/XDisplay.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace vt;

namespace {

const char* floorVariable = "VT_PLAYER_BENCH_FLOOR_SECONDS";
const char* coverVariable = "VT_PLAYER_BENCH_COVER_SECONDS";
const char* paintsVariable = "VT_PLAYER_BENCH_PAINTS_FILE";
// The parts the player with a cover leaves out: "lyrics", "block" (the
// cover card, the title and the controls beside the lyrics), or both.
const char* withoutVariable = "VT_PLAYER_BENCH_WITHOUT";
// The width of the floor's and the player's windows; 640 when unset.
const char* widthVariable = "VT_PLAYER_BENCH_WIDTH";
// The number of lines of the player's word-timed song; 80 when unset.
const char* linesVariable = "VT_PLAYER_BENCH_LINES";
// Set in the floor's place: the least work the player's look needs.
const char* leastVariable = "VT_PLAYER_BENCH_LEAST_SECONDS";

constexpr int defaultWidth = 640;
// The width at which both windows fill the screen.
constexpr int fullScreenWidth = 1920;

// A window of `width` in the panel's proportion; full screen at
// fullScreenWidth, on a screen of that size.
QSize windowSize(int width)
{
    return width >= fullScreenWidth ? QSize(1920, 1080) : QSize(width, width * 440 / 640);
}

// A screen that holds the window with room to spare, the same for every
// width but the default one.
QSize screenSize(int width)
{
    return width <= defaultWidth ? QSize(1024, 768) : QSize(1920, 1080);
}

int benchWidth()
{
    const int width = qEnvironmentVariableIntValue(widthVariable);
    return width > 0 ? width : defaultWidth;
}

// Processor time a process has used so far (user and system): the
// scheduler's own count of each thread's time on a processor, where the
// kernel keeps one, and the clock tick's samples of the whole process. The
// tick is a hundredth of a second, and a share of a few per cent over a
// round of seconds comes out in steps of several per cent of itself, so the
// threads' counts are preferred.
struct ProcessTime {
    // Nanoseconds on a processor by thread id; empty where unread.
    std::map<QString, double> threads;
    double ticks = 0;
};

ProcessTime processTime(qint64 pid)
{
    ProcessTime time;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& thread : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + QLatin1Char('/') + thread + QStringLiteral("/schedstat"));
        bool read = schedstat.open(QIODevice::ReadOnly);
        const double nanoseconds = read ? schedstat.readAll().split(' ').value(0).toDouble(&read) : 0;
        if (!read) {
            time.threads.clear();
            break;
        }
        time.threads[thread] = nanoseconds;
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // Fields after the command's closing parenthesis; utime and stime are
        // the 14th and 15th fields of the line.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() >= 13) {
            time.ticks = (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
        }
    }
    return time;
}

// The processor seconds used between two readings. Each thread counts its
// own time since the first reading, or all of it where it started since: a
// thread that ended between the readings leaves the sum without taking its
// earlier time out of it (it used to, and a round could read below zero).
double secondsBetween(const ProcessTime& start, const ProcessTime& end)
{
    if (start.threads.empty() || end.threads.empty()) {
        return std::max(0.0, end.ticks - start.ticks);
    }
    double scheduled = 0;
    for (const auto& [thread, nanoseconds] : end.threads) {
        const auto before = start.threads.find(thread);
        scheduled += std::max(0.0, nanoseconds - (before == start.threads.end() ? 0 : before->second));
    }
    return scheduled / 1e9;
}

double ownSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The measured window: the benchmark's own under VT_BENCH_FULL=1, else brief.
double windowSeconds(const benchmark::State& state)
{
    return qEnvironmentVariableIntValue("VT_BENCH_FULL") != 0 ? double(state.range(0)) / 1000 : 2;
}

void wait(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

class PlainWindow : public QWidget {
public:
    PlainWindow() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 111, 255));
    }
};

// One word of the sung line as the least work lays it: its glyphs rendered
// once unlit and lit, laid every frame at its lift with the sweep split
// lit / band / unlit, the band its highlight laid with the soft edge over
// the unlit glyphs.
struct LaidWord {
    QImage glyphs;
    QImage unlit;
    QImage lit;
    // Where the image lies at rest (window pixels, between pixels as the
    // line places it), and where its root starts and how wide it is there,
    // for the sweep.
    QPointF at;
    double rootLeft = 0;
    double rootWidth = 0;
    FragmentAnimation animation;
};

// The frame's corners and edges as the player draws them over each frame:
// what each corner clears and strokes, and the strokes of the edges.
struct FrameEdges {
    int side = 0;
    QImage erase[4];
    QImage stroke[4];
    QImage outline;
    QPoint corners[4];
    std::vector<QRect> edges;
};

// What the least-work contender lays over each frame of its background.
struct LeastWork {
    // The still views and the column but for the sung line, painted once.
    QImage still;
    std::vector<LaidWord> words;
    // When the captured line starts, in song seconds; the song's lines come
    // every `lineSpacing` seconds, with the same words.
    double lineStart = 0;
    // The largest difference of a channel between the words laid and the
    // player's painter drawing the line at the same clock time; -1 when
    // there is no sung line.
    int lookDifference = -1;
    // The bar as captured, laid up to its fill each frame.
    QImage bar;
    QPoint barAt;
    QRectF track;
    FrameEdges frame;
};

// A word of the sung line laid at its lift and sweep at the line's clock
// `time`.
void layWord(const RasterTarget& target, const LaidWord& word, double time)
{
    const FragmentAppearance look = WordAnimationStyles::appearance(word.animation, time);
    const QPoint at = target.offset + (word.at + QPointF(0, look.lift)).toPoint();
    const int w = word.unlit.width();
    const int h = word.unlit.height();
    int solid = 0;
    int bandEnd = 0;
    const double bandStart = word.rootLeft + look.mask.start * word.rootWidth;
    const double bandStop = word.rootLeft + look.mask.end * word.rootWidth;
    if (look.highlightOpacity > 0 && look.mask.end > 0) {
        solid = look.mask.start >= 1 ? w : std::clamp(int(std::floor(bandStart)), 0, w);
        bandEnd = look.mask.start >= 1 ? w : std::clamp(int(std::ceil(bandStop)), solid, w);
    }
    if (solid > 0) {
        target.lay(at, word.lit, QRect(0, 0, solid, h));
    }
    if (solid < w) {
        target.lay(at, word.unlit, QRect(solid, 0, w - solid, h));
    }
    if (bandEnd > solid) {
        FadedLay::layFading(target, at, word.glyphs, QRect(solid, 0, bandEnd - solid, h), look.highlightOpacity,
                            bandStart, bandStop);
    }
}

// The least work the player's look needs: the moving background drawn as
// the player draws it, in the window itself, one kept layer of the window's
// size holding what stands still laid over each frame through its inked
// tiles, and over it what moves, each from images kept from the start: the
// sung line's words at their lift and sweep, the bar's fill, the frame's
// corners and edges. No widget but the window.
class LeastWorkWindow final : public PlayerArtworkBackground {
public:
    LeastWorkWindow(BackgroundHost& host, LeastWork work, std::function<double()> position)
        : PlayerArtworkBackground(host), m_work(std::move(work)), m_position(std::move(position))
    {
        m_layer.fit(m_work.still.size(), 1);
        m_layer.image() = std::move(m_work.still);
        m_layer.markInk(QRect(QPoint(0, 0), m_layer.size()));
    }

    static constexpr double lineSpacing = 3;
    static constexpr double duration = 200;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        PlayerArtworkBackground::paintEvent(event);
        QPoint offset;
        const auto target = RasterTarget::onto(redirected(&offset), offset, event->region(), size());
        if (!target) {
            return;
        }
        m_layer.lay(*target, {});
        const double position = m_position();
        const double time = m_work.lineStart + std::fmod(position - m_work.lineStart, lineSpacing);
        for (const LaidWord& word : m_work.words) {
            layWord(*target, word, time);
        }
        const int fill = int(std::lround(std::clamp(position / duration, 0.0, 1.0) * m_work.track.width()));
        if (fill > 0 && !m_work.bar.isNull()) {
            target->lay(target->offset + m_work.barAt, m_work.bar,
                        QRect(0, 0, int(m_work.track.left()) + fill, m_work.bar.height()));
        }
        const FrameEdges& frame = m_work.frame;
        if (frame.side > 0) {
            for (int i = 0; i < 4; ++i) {
                target->cutAndLay(target->offset + frame.corners[i], frame.erase[i], frame.stroke[i]);
            }
            target->lay(target->offset, frame.outline, frame.edges);
        }
    }

private:
    KeptLayer m_layer;
    LeastWork m_work;
    std::function<double()> m_position;
};

// `image` drawn at `base` opacity and again at `highlight` over it, as the
// player draws a word's glyphs and their highlight.
QImage wordLook(const QImage& image, double base, double highlight)
{
    QImage look(image.size(), QImage::Format_ARGB32_Premultiplied);
    look.fill(Qt::transparent);
    QPainter painter(&look);
    painter.setOpacity(base);
    painter.drawImage(QPoint(0, 0), image);
    if (highlight > 0) {
        painter.setOpacity(highlight);
        painter.drawImage(QPoint(0, 0), image);
    }
    return look;
}

// The sung line's words from the player's column as it stands, the line's
// start, and how the words laid look beside the player's painter drawing
// the line; the row they stand in, in the content, is cleared from the
// still picture.
void takeSungWords(const VersetideCinemaView& content, LeastWork& work)
{
    QImage& still = work.still;
    const LyricsStack* column = content.lyricsStack();
    if (!column || !column->isVisible()) {
        return;
    }
    const int active = column->displayedActiveIndex();
    const LyricsTimeline& lyrics = column->displayedLyrics();
    if (active < 0 || active >= lyrics.lines.size()) {
        return;
    }
    const LyricLine& line = lyrics.lines[active];
    const PlaybackSyncedLine* synced = column->wordLine(line.id);
    if (!synced) {
        return;
    }
    work.lineStart = line.start.value_or(0);
    const double lineStart = work.lineStart;
    const CompositedLyricView& view = synced->view();
    QRectF frame;
    for (const LyricsDocument::Row& row : column->document().rows) {
        if (row.index == active && row.kind == LyricsDocument::Row::Kind::words) {
            frame = row.frame.translated(QPointF(column->mapTo(content.clickArea(), QPoint(0, 0)))
                                         - QPointF(0, column->scrollOffset()));
        }
    }
    if (frame.isEmpty()) {
        return;
    }
    {
        QPainter painter(&still);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(view.paintedBounds(frame), Qt::transparent);
    }
    const std::vector<QRectF> texts = view.textRects(frame.width());
    std::vector<LaidWord>& words = work.words;
    size_t index = 0;
    for (const CompositedLyricView::Group& group : view.groups()) {
        for (const CompositedLyricView::Fragment& fragment : group.fragments) {
            if (index >= texts.size()) {
                break;
            }
            const QRectF text = texts[index++];
            if (fragment.image.isNull()) {
                continue;
            }
            const QRectF root(text.x() - fragment.timing.padding, text.y() - fragment.timing.padding,
                              fragment.rootSize.width(), fragment.rootSize.height());
            const QRectF inked = fragment.imageRect.translated(root.topLeft() + frame.topLeft());
            const FragmentAppearance look = WordAnimationStyles::appearance(fragment.animation, lineStart);
            LaidWord word;
            word.glyphs = fragment.image;
            word.unlit = wordLook(fragment.image, look.baseOpacity, 0);
            word.lit = wordLook(fragment.image, look.baseOpacity, look.highlightOpacity);
            word.at = inked.topLeft();
            word.rootLeft = root.x() + frame.x() - inked.x();
            word.rootWidth = root.width();
            word.animation = fragment.animation;
            words.push_back(std::move(word));
        }
    }
    // At times through the line's sweep, the player's painter draws the line
    // as the column draws it at rest, held at that time, and the words are
    // laid at it.
    work.lookDifference = 0;
    for (const double after : {0.05, 0.3, 0.6, 0.9, 1.2, 1.6, 2.2}) {
        CompositedLyricView held = view;
        held.synchronize(lineStart + after, false, 0);
        QImage painted(still.size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        QImage laid = painted;
        {
            QPainter painter(&painted);
            held.paint(painter, frame, 0);
        }
        const RasterTarget into{&laid, QPoint(), QRegion(laid.rect())};
        for (const LaidWord& word : words) {
            layWord(into, word, lineStart + after);
        }
        work.lookDifference = std::max(work.lookDifference, test::largestByteDifference(laid, painted));
    }
}

// The frame's corners and edges for a window of `size` with corners of
// `radius`, taken from the frame the player draws.
FrameEdges frameEdges(QSize size, double radius)
{
    FrameEdges edges;
    if (radius <= 0) {
        return edges;
    }
    PlayerFrame frame([radius] { return radius; }, nullptr);
    frame.resize(size);
    const auto rendered = [&](QColor ground) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(ground);
        frame.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    edges.outline = rendered(Qt::transparent);
    const QImage cleared = rendered(Qt::white);
    const int side = int(std::ceil(radius));
    edges.side = side;
    const int w = size.width();
    const int h = size.height();
    const QPoint corners[4] = {{0, 0}, {w - side, 0}, {0, h - side}, {w - side, h - side}};
    for (int i = 0; i < 4; ++i) {
        edges.corners[i] = corners[i];
        QImage erase(side, side, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const int alpha = 255 - qAlpha(cleared.pixel(corners[i].x() + x, corners[i].y() + y));
                erase.setPixel(x, y, qRgba(0, 0, 0, alpha));
            }
        }
        edges.erase[i] = erase;
        edges.stroke[i] = edges.outline.copy(QRect(corners[i], QSize(side, side)));
    }
    edges.edges = {QRect(side, 0, w - 2 * side, 1), QRect(side, h - 1, w - 2 * side, 1),
                   QRect(0, side, 1, h - 2 * side), QRect(w - 1, side, 1, h - 2 * side)};
    return edges;
}

// Where the song stands for the frames a child counts: true in the 0.7 s
// after a line change, while the column glides and its rows tween.
using LinePhase = std::function<bool()>;

// The processor time of a child's paint passes, split between those in the
// 0.7 s after a line change and the steady ones.
struct FrameTimes {
    double changeSeconds = 0;
    double changePasses = 0;
    double steadySeconds = 0;
    double steadyPasses = 0;
};

// A child's count of its windows' paint passes (each one a paint and a
// flush), kept in the file VT_PLAYER_BENCH_PAINTS_FILE names, for the parent
// to read while the child runs; with the song's phase given, also the
// process's processor time from one pass to the next, on the side of the
// phase the pass falls in.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(LinePhase phase = {}, int lookDifference = -1)
        : m_file(qEnvironmentVariable(paintsVariable)), m_phase(std::move(phase)), m_lookDifference(lookDifference)
    {
        if (m_file.isEmpty()) {
            return;
        }
        qApp->installEventFilter(this);
        // Written whole and renamed, so the parent never reads half a count.
        m_timer.callOnTimeout([this] {
            QSaveFile file(m_file);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(QByteArray::number(m_passes) + ' ' + QByteArray::number(m_times.changeSeconds, 'g', 12) + ' '
                           + QByteArray::number(m_times.changePasses) + ' '
                           + QByteArray::number(m_times.steadySeconds, 'g', 12) + ' '
                           + QByteArray::number(m_times.steadyPasses) + ' ' + QByteArray::number(m_lookDifference));
                file.commit();
            }
        });
        m_timer.start(200);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt asks a window's top-level widget to update, then paints the
        // widgets in the dirty area; a request held back for a later frame
        // paints nothing, so a pass is the first paint after a request.
        if (event->type() == QEvent::UpdateRequest && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow()) {
            m_requested = true;
        } else if (event->type() == QEvent::Paint && m_requested) {
            m_requested = false;
            ++m_passes;
            if (m_phase) {
                const double now = ownSeconds();
                if (m_last >= 0) {
                    const bool change = m_phase();
                    (change ? m_times.changeSeconds : m_times.steadySeconds) += now - m_last;
                    ++(change ? m_times.changePasses : m_times.steadyPasses);
                }
                m_last = now;
            }
        }
        return false;
    }

private:
    QString m_file;
    LinePhase m_phase;
    QTimer m_timer;
    bool m_requested = false;
    qint64 m_passes = 0;
    double m_last = -1;
    FrameTimes m_times;
    int m_lookDifference;
};

// What a child's PaintCounter last wrote; nothing when it wrote none.
QList<QByteArray> countsIn(const QString& path)
{
    QFile file(path);
    return !path.isEmpty() && file.open(QIODevice::ReadOnly) ? file.readAll().split(' ') : QList<QByteArray>();
}

// The count a child's PaintCounter last wrote; 0 when it wrote none.
double paintsIn(const QString& path)
{
    return countsIn(path).value(0).toDouble();
}

FrameTimes frameTimesIn(const QString& path)
{
    const QList<QByteArray> counts = countsIn(path);
    return {counts.value(1).toDouble(), counts.value(2).toDouble(), counts.value(3).toDouble(),
            counts.value(4).toDouble()};
}

// Processor shares, percent of one core, of one side: its own process,
// its X server and, where one runs, the compositor; and the window's paints
// a second where the child counts them.
// Where the child times its frames, the processor time of a frame in the
// 0.7 s after a line change over that of a steady one.
struct SideCost {
    double app = 0;
    double server = 0;
    double compositor = 0;
    double paints = 0;
    double lineChange = 0;
    // What the child said of its look beside the player's (-1: nothing).
    double lookDifference = -1;
};

SideCost perSecond(const SideCost& used, double seconds)
{
    return {
        used.app / seconds * 100, used.server / seconds * 100, used.compositor / seconds * 100, used.paints / seconds,
        used.lineChange,          used.lookDifference};
}

// A child with the display it shows on, and the file it counts its paints
// in (empty for a child that counts none).
struct Side {
    QProcess* child = nullptr;
    const test::XDisplay* display = nullptr;
    QString paintsFile;

    // Its window paints: the child has counted a first frame. A child that
    // counts none is taken as painting once it has started.
    bool painting() const { return paintsFile.isEmpty() || paintsIn(paintsFile) > 0; }

    // Processor time of the child, the server and the compositor, and the
    // child's paints, so far.
    struct Reading {
        ProcessTime app;
        ProcessTime server;
        ProcessTime compositor;
        double paints = 0;
        FrameTimes frames;
        double lookDifference = -1;
    };
    Reading read() const
    {
        return {processTime(child->processId()),
                processTime(display->serverProcessId()),
                processTime(display->compositorProcessId()),
                paintsIn(paintsFile),
                frameTimesIn(paintsFile),
                countsIn(paintsFile).value(5, "-1").toDouble()};
    }
};

// What a side used between two readings.
SideCost usedBetween(const Side::Reading& start, const Side::Reading& end)
{
    const double changePasses = end.frames.changePasses - start.frames.changePasses;
    const double steadyPasses = end.frames.steadyPasses - start.frames.steadyPasses;
    const double change = changePasses > 0 ? (end.frames.changeSeconds - start.frames.changeSeconds) / changePasses : 0;
    const double steady = steadyPasses > 0 ? (end.frames.steadySeconds - start.frames.steadySeconds) / steadyPasses : 0;
    return {secondsBetween(start.app, end.app),
            secondsBetween(start.server, end.server),
            secondsBetween(start.compositor, end.compositor),
            end.paints - start.paints,
            steady > 0 ? change / steady : 0,
            end.lookDifference};
}

void stopChild(QProcess& child)
{
    child.terminate();
    if (!child.waitForFinished(5000)) {
        child.kill();
        child.waitForFinished(3000);
    }
}

// Children running side by side: all settle, then each side's shares over
// the same `seconds`, so that a change in the machine's load between rounds
// moves them alike. Read in the order given.
std::optional<std::vector<SideCost>> sideBySide(const std::vector<Side>& sides, double seconds)
{
    for (const Side& side : sides) {
        if (!side.child->waitForStarted(5000)) {
            return std::nullopt;
        }
    }
    // Starting up costs far more than a frame: the shares are taken once
    // every window paints, and has settled. A long song's lines are still
    // being laid out for a second or two after its first paint.
    const auto painting = [&] {
        return std::all_of(sides.begin(), sides.end(), [](const Side& side) { return side.painting(); });
    };
    QElapsedTimer starting;
    starting.start();
    while (!painting() && starting.elapsed() < 20000) {
        wait(0.1);
    }
    wait(4);
    std::vector<Side::Reading> starts;
    for (const Side& side : sides) {
        starts.push_back(side.read());
    }
    wait(seconds);
    std::vector<SideCost> shares;
    for (size_t i = 0; i < sides.size(); ++i) {
        shares.push_back(perSecond(usedBetween(starts[i], sides[i].read()), seconds));
    }
    for (const Side& side : sides) {
        stopChild(*side.child);
    }
    return shares;
}

// The median and the range of a round's figures.
struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};

Spread spreadOf(std::vector<double> values)
{
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {median, values.front(), values.back()};
}

// Word-timed lines of six words, one every three seconds.
LyricsTimeline wordTimeline(int count)
{
    LyricsTimeline timeline{LyricSyncKind::word, {}, QStringLiteral("Spicy Lyrics")};
    const QStringList words = QStringLiteral("Stay with me inside the glow").split(QLatin1Char(' '));
    for (int i = 0; i < count; ++i) {
        LyricLine line;
        line.start = i * 3.0;
        line.end = i * 3.0 + 3;
        for (int w = 0; w < words.size(); ++w) {
            LyricWord word;
            word.text = words[w] + (w + 1 < words.size() ? QStringLiteral(" ") : QString());
            word.start = *line.start + 0.5 * w;
            word.end = word.start + 0.5;
            line.words.append(word);
            line.text += word.text;
        }
        timeline.lines.append(line);
    }
    return timeline;
}

// A cover with colour to warp: three soft blobs over a dark ground.
QImage cover()
{
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(QColor(20, 24, 40));
    QPainter painter(&image);
    const std::tuple<QPointF, qreal, QColor> blobs[] = {{{180, 200}, 220, QColor(230, 80, 60)},
                                                        {{420, 380}, 260, QColor(40, 160, 230)},
                                                        {{300, 520}, 180, QColor(250, 210, 80)}};
    for (const auto& [centre, radius, colour] : blobs) {
        QRadialGradient gradient(centre, radius);
        gradient.setColorAt(0, colour);
        gradient.setColorAt(1, Qt::transparent);
        painter.fillRect(image.rect(), gradient);
    }
    return image;
}

// The floor's and the player's shares in one round.
struct AgainstFloor {
    SideCost floor;
    SideCost player;
};

// One side of a run: how its child starts, what it adds to the environment,
// and whether it counts its paints and keeps its messages.
struct Contender {
    std::function<void(QProcess&)> start;
    QProcessEnvironment extras;
    bool counts = true;
    bool quiet = true;
};

// This benchmark program as a child that runs only the case `name`.
std::function<void(QProcess&)> benchmarkChild(const QString& name)
{
    return [name](QProcess& child) {
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--benchmark_filter=") + name});
    };
}

// The contenders as children at the same time, each on a private display of
// its own (with xcompmgr on each when `compositor`), over `rounds` rounds of
// `seconds`; they start in turns, each one first in a round of its own. The
// shares of each round in the contenders' order; empty when a display or a
// child does not start.
std::vector<std::vector<SideCost>> inRounds(benchmark::State& state, double seconds, int rounds, bool compositor,
                                            int width, const std::vector<Contender>& contenders)
{
    std::vector<std::unique_ptr<test::XDisplay>> displays;
    for (size_t i = 0; i < contenders.size(); ++i) {
        auto display = std::make_unique<test::XDisplay>(screenSize(width));
        if (!display->start()) {
            state.SkipWithError(display->failure().toStdString().c_str());
            return {};
        }
        if (compositor && !display->startCompositor()) {
            state.SkipWithError("xcompmgr did not start");
            return {};
        }
        displays.push_back(std::move(display));
    }
    QTemporaryDir home;
    std::vector<QProcessEnvironment> environments;
    std::vector<QString> paints;
    for (size_t i = 0; i < contenders.size(); ++i) {
        const QString name = QStringLiteral("side-%1").arg(i);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), displays[i]->name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("HOME"), home.filePath(name));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(name + QStringLiteral("/config")));
        environment.insert(QString::fromLatin1(widthVariable), QString::number(width));
        paints.push_back(home.filePath(name + QStringLiteral("-paints")));
        environment.insert(QString::fromLatin1(paintsVariable), paints.back());
        environment.insert(contenders[i].extras);
        environments.push_back(environment);
    }
    std::vector<std::vector<SideCost>> results;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::unique_ptr<QProcess>> children;
        std::vector<Side> sides;
        for (size_t i = 0; i < contenders.size(); ++i) {
            // Each round's children count from nothing.
            QFile::remove(paints[i]);
            auto child = std::make_unique<QProcess>();
            child->setProcessEnvironment(environments[i]);
            child->setStandardOutputFile(QProcess::nullDevice());
            if (contenders[i].quiet) {
                child->setStandardErrorFile(QProcess::nullDevice());
            }
            sides.push_back({child.get(), displays[i].get(), contenders[i].counts ? paints[i] : QString()});
            children.push_back(std::move(child));
        }
        // The contender that goes first turns with the round; they are read
        // in the same turn.
        std::vector<size_t> order;
        for (size_t i = 0; i < contenders.size(); ++i) {
            order.push_back((i + size_t(round)) % contenders.size());
        }
        std::vector<Side> turned;
        for (const size_t i : order) {
            contenders[i].start(*children[i]);
            turned.push_back(sides[i]);
        }
        const std::optional<std::vector<SideCost>> shares = sideBySide(turned, seconds);
        if (!shares) {
            state.SkipWithError("a child did not start");
            return {};
        }
        std::vector<SideCost> inOrder(contenders.size());
        for (size_t k = 0; k < order.size(); ++k) {
            inOrder[order[k]] = (*shares)[k];
        }
        results.push_back(std::move(inOrder));
    }
    return results;
}

// The floor and the player in alternating rounds, as inRounds runs them.
// `floorExtras` naming the cover's seconds puts a player with a cover, in
// the environment they give, in the floor's place.
std::vector<AgainstFloor> againstFloor(benchmark::State& state, double seconds, int rounds, bool compositor,
                                       const std::function<void(QProcess&)>& startPlayer,
                                       const QProcessEnvironment& playerExtras, bool playerCounts,
                                       const QProcessEnvironment& floorExtras = {}, int width = defaultWidth)
{
    QProcessEnvironment floorEnvironment = floorExtras;
    floorEnvironment.insert(QString::fromLatin1(floorVariable), QString::number(seconds + 10));
    // Another player in the floor's place compares the player with itself
    // without some of its parts.
    const bool floorPlays = floorExtras.contains(QString::fromLatin1(coverVariable));
    const Contender floor{
        benchmarkChild(floorPlays ? QStringLiteral("coverPlayerWindow") : QStringLiteral("floorWindow")),
        floorEnvironment, true, floorPlays};
    const Contender player{startPlayer, playerExtras, playerCounts, true};
    std::vector<AgainstFloor> results;
    for (const std::vector<SideCost>& round : inRounds(state, seconds, rounds, compositor, width, {floor, player})) {
        results.push_back({round[0], round[1]});
    }
    return results;
}

// A figure of every round as a counter of its median, with its lowest and
// highest round when there were several.
template <typename Figure>
void reportSpread(benchmark::State& state, const std::vector<AgainstFloor>& results, const std::string& name,
                  const Figure& figure)
{
    std::vector<double> values;
    for (const AgainstFloor& result : results) {
        values.push_back(figure(result));
    }
    const Spread spread = spreadOf(values);
    state.counters[name] = spread.median;
    if (results.size() > 1) {
        state.counters[name + "_low"] = spread.low;
        state.counters[name + "_high"] = spread.high;
    }
}

// The two sides of a run side by side: `one` names the player's side and
// `other` the side it is measured against; the ratios are named `ratio` and
// `server_ratio`, with `_to_<other>` after them when `named`.
void reportSides(benchmark::State& state, const std::vector<AgainstFloor>& results, const std::string& one,
                 const std::string& other, bool named = false)
{
    const auto report = [&](const std::string& name, const auto& figure) {
        reportSpread(state, results, name, figure);
    };
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    const std::string to = named ? "_to_" + other : std::string();
    report(other + "_percent_of_a_core", [](const AgainstFloor& r) { return r.floor.app; });
    report(one + "_percent_of_a_core", [](const AgainstFloor& r) { return r.player.app; });
    report("ratio" + to, [&](const AgainstFloor& r) { return ratio(r.player.app, r.floor.app); });
    report("server_ratio" + to, [&](const AgainstFloor& r) { return ratio(r.player.server, r.floor.server); });
    report(other + "_paints_per_second", [](const AgainstFloor& r) { return r.floor.paints; });
    report(one + "_paints_per_second", [](const AgainstFloor& r) { return r.player.paints; });
    if (results.front().player.lineChange > 0) {
        report(one + "_line_change_ratio", [](const AgainstFloor& r) { return r.player.lineChange; });
    }
    if (results.front().floor.lineChange > 0) {
        report(other + "_line_change_ratio", [](const AgainstFloor& r) { return r.floor.lineChange; });
    }
    if (results.front().player.compositor > 0) {
        report("compositor_ratio" + to,
               [&](const AgainstFloor& r) { return ratio(r.player.compositor, r.floor.compositor); });
    }
}

// One run against the floor over several rounds: each share and each ratio
// as its median with its lowest and highest round.
void runAgainstFloor(benchmark::State& state, const std::function<void(QProcess&)>& startPlayer,
                     const QProcessEnvironment& playerExtras = {}, bool playerCounts = false, int width = defaultWidth)
{
    const bool compositor = state.range(1) != 0;
    QStringList programs{QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xprop")};
    if (compositor) {
        programs.append(QStringLiteral("xcompmgr"));
    }
    if (!test::XDisplay::missingProgram(programs).isEmpty()) {
        state.SkipWithError("Xvfb, openbox or xcompmgr is not installed");
        return;
    }
    const int rounds = qEnvironmentVariableIntValue("VT_BENCH_FULL") != 0 ? 6 : 1;
    for (auto _ : state) {
        const std::vector<AgainstFloor> results = againstFloor(state, windowSeconds(state), rounds, compositor,
                                                               startPlayer, playerExtras, playerCounts, {}, width);
        if (results.empty()) {
            return;
        }
        const auto report = [&](const std::string& name, const auto& figure) {
            reportSpread(state, results, name, figure);
        };
        const auto ratio = [](double player, double floor) { return floor > 0 ? player / floor : 0; };
        report("floor_percent_of_a_core", [](const AgainstFloor& r) { return r.floor.app; });
        report("player_percent_of_a_core", [](const AgainstFloor& r) { return r.player.app; });
        report("ratio", [&](const AgainstFloor& r) { return ratio(r.player.app, r.floor.app); });
        report("floor_server_percent", [](const AgainstFloor& r) { return r.floor.server; });
        report("player_server_percent", [](const AgainstFloor& r) { return r.player.server; });
        report("server_ratio", [&](const AgainstFloor& r) { return ratio(r.player.server, r.floor.server); });
        // Only the benchmark's own children count their paints.
        if (results.front().player.paints > 0) {
            report("floor_paints_per_second", [](const AgainstFloor& r) { return r.floor.paints; });
            report("player_paints_per_second", [](const AgainstFloor& r) { return r.player.paints; });
        }
        if (compositor) {
            report("floor_compositor_percent", [](const AgainstFloor& r) { return r.floor.compositor; });
            report("player_compositor_percent", [](const AgainstFloor& r) { return r.player.compositor; });
            report("compositor_ratio",
                   [&](const AgainstFloor& r) { return ratio(r.player.compositor, r.floor.compositor); });
        }
    }
}

// The player's panel with its content over a model, shown.
struct PlayerPanel {
    PlayerPanel(PlayerModel& model, UserDefaults& defaults)
        : cinema(model, Clock::system()), background(model), lyrics(model, Clock::system()), panel(model, defaults)
    {
        panel.setContent(new PlayerView({cinema, background, lyrics, Clock::system()}, {}));
        panel.adopt();
    }

    PlayerCinemaHost cinema;
    PlayerBackgroundHost background;
    PlayerModelLyricHost lyrics;
    PlayerOverlayPanel panel;
};

} // namespace

// The floor's own process: a plain window repainted and flushed on every
// tick of the screen's frame clock. Only runs when a benchmark against the
// floor starts it on its display.
static void floorWindow(benchmark::State& state)
{
    const double seconds = qEnvironmentVariable(floorVariable).toDouble();
    if (seconds <= 0) {
        state.SkipWithError("runs inside the benchmarks against the floor");
        return;
    }
    for (auto _ : state) {
        PaintCounter paints;
        PlainWindow window;
        const int width = benchWidth();
        window.resize(windowSize(width));
        if (width >= fullScreenWidth) {
            window.showFullScreen();
        } else {
            window.show();
        }
        auto tick = FrameClock::application().subscribe([&](double) { window.update(); });
        tick->setActive(true);
        wait(seconds);
    }
}
BENCHMARK(floorWindow)->Iterations(1);

// The whole application with `--preview` against the floor, side by side
// in six rounds of 8 s, without and with a compositor: the player's share
// must stay within 1.5 times the floor's, and the X server's work for it
// within 1.2 times its work for the floor.
static void wholePlayerAgainstFloor(benchmark::State& state)
{
    runAgainstFloor(state, [](QProcess& app) {
        app.start(QStringLiteral(VT_BINARY_DIR) + QStringLiteral("/src/app/versetide"), {QStringLiteral("--preview")});
    });
}
BENCHMARK(wholePlayerAgainstFloor)
    ->ArgsProduct({{8000}, {0, 1}})
    ->ArgNames({"ms", "compositor"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The song with a cover that the player and the least-work contender play,
// followed by a model of its own. It moves on between the model's reads, as
// a player's song does.
struct CoverSong {
    test::ModelHarness h;
    QElapsedTimer playing;
    std::unique_ptr<PlayerModel> model;

    explicit CoverSong(int lines)
    {
        h.nowPlaying = test::systemReport(QStringLiteral("Cover Song"), true, 10);
        h.lrclib = wordTimeline(lines);
        h.artworkAnswer = cover();
        playing.start();
        PlayerServices services = h.services();
        services.readNowPlaying = [this] {
            MusicSnapshot now = *h.nowPlaying;
            now.position = position();
            return test::ModelHarness::answer(now);
        };
        model = std::make_unique<PlayerModel>(services, h.temp.defaults(), Clock::system());
        model->start(StartupOptions());
    }

    double position() const { return 10 + double(playing.elapsed()) / 1000; }
    // Within 0.7 s after the start of a line: the column's glide (0.42 s)
    // and its rows' tween (0.28 s) after it.
    bool afterLineChange() const { return std::fmod(position(), LeastWorkWindow::lineSpacing) < 0.7; }
};

// The player with a cover in its own process: the model following a playing
// song from a fake player, word-timed lyrics, and the cover the background
// warps at 60 frames a second. Only runs when coverPlayerAgainstFloor starts
// it on its display.
static void coverPlayerWindow(benchmark::State& state)
{
    const double seconds = qEnvironmentVariable(coverVariable).toDouble();
    if (seconds <= 0) {
        state.SkipWithError("runs inside coverPlayerAgainstFloor");
        return;
    }
    for (auto _ : state) {
        const int lines = qEnvironmentVariableIntValue(linesVariable);
        CoverSong song(lines > 0 ? lines : 80);
        test::ModelHarness& h = song.h;
        PlayerModel& model = *song.model;
        const int width = benchWidth();
        h.temp.defaults().set(QString::fromLatin1(PlayerOverlayPanel::autosaveName),
                              PlayerOverlayPanel::frameText(QRectF(QPointF(0, 0), QSizeF(windowSize(width)))));
        PlayerPanel panel(model, h.temp.defaults());
        if (width >= fullScreenWidth) {
            // Once the window manager has mapped the window.
            QTimer::singleShot(500, &panel.panel, [&] { panel.panel.playerWindow().toggleFullScreen(); });
        }
        const QString without = qEnvironmentVariable(withoutVariable);
        if (without.contains(QStringLiteral("lyrics"))) {
            for (LyricsStack* lyrics : panel.panel.findChildren<LyricsStack*>()) {
                lyrics->hide();
            }
        }
        if (without.contains(QStringLiteral("block"))) {
            for (QWidget* part : panel.panel.findChildren<CinemaArtwork*>()) {
                part->hide();
            }
            for (QWidget* part : panel.panel.findChildren<TrackMetaView*>()) {
                part->hide();
            }
            // The bar and the transport under it, whose own visibility the
            // view sets.
            for (QWidget* part : panel.panel.findChildren<PlaybackBar*>()) {
                part->parentWidget()->hide();
            }
        }
        PaintCounter paints([&song] { return song.afterLineChange(); });
        wait(seconds);
    }
}
BENCHMARK(coverPlayerWindow)->Iterations(1);

// The least-work contender in its own process: the same model, song and
// cover as coverPlayerWindow, the background drawn as the player draws it,
// one kept layer of the player's still views, painted once from the
// player's own content at the window's size, and what moves over it laid
// from images kept from that content: the sung line's words, the bar's fill
// and the frame's edges. Only runs when
// coverPlayerAgainstLeastWork starts it on its display.
static void leastWorkWindow(benchmark::State& state)
{
    const double seconds = qEnvironmentVariable(leastVariable).toDouble();
    if (seconds <= 0) {
        state.SkipWithError("runs inside coverPlayerAgainstLeastWork");
        return;
    }
    for (auto _ : state) {
        CoverSong song(80);
        PlayerModel& model = *song.model;
        PlayerCinemaHost cinema(model, Clock::system());
        PlayerBackgroundHost background(model);
        PlayerModelLyricHost lyrics(model, Clock::system());
        const int width = benchWidth();
        const QSize size = windowSize(width);
        // The song, its lyrics and its cover arrive first.
        wait(1.5);
        LeastWork work;
        work.still = QImage(size, QImage::Format_ARGB32_Premultiplied);
        work.still.fill(Qt::transparent);
        {
            // Shown until its column has scrolled to the sung line and its
            // views stand as the player's do in steady play.
            VersetideCinemaView content({cinema, background, lyrics, Clock::system()});
            content.setStillLayer(false);
            content.setWindowFlag(Qt::FramelessWindowHint);
            content.resize(size);
            content.show();
            wait(2.5);
            content.clickArea()->render(&work.still, QPoint(), QRegion(), QWidget::DrawChildren);
            takeSungWords(content, work);
            if (const PlaybackBar* bar = content.playbackBar(); bar && bar->isVisible()) {
                work.barAt = bar->mapTo(content.clickArea(), QPoint(0, 0));
                work.track = bar->trackRect();
                work.bar = QImage(bar->size(), QImage::Format_ARGB32_Premultiplied);
                work.bar.fill(Qt::transparent);
                content.playbackBar()->render(&work.bar, QPoint(), QRegion(), QWidget::DrawChildren);
            }
        }
        // Full screen has square corners.
        work.frame = frameEdges(size, width >= fullScreenWidth ? 0 : PlayerContent::cornerRadius);
        PaintCounter paints([&song] { return song.afterLineChange(); }, work.lookDifference);
        LeastWorkWindow window(background, std::move(work), [&song] { return song.position(); });
        // Undecorated, as the player's window is, and translucent where a
        // compositor shows what lies behind, as it is: its erased corners
        // show the desktop there, and every frame starts from clear pixels.
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setAttribute(Qt::WA_TranslucentBackground, X11WindowStates::compositing());
        window.resize(size);
        if (width >= fullScreenWidth) {
            window.showFullScreen();
        } else {
            window.show();
        }
        wait(seconds);
    }
}
BENCHMARK(leastWorkWindow)->Iterations(1);

namespace {

void startCoverPlayer(QProcess& app)
{
    app.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--benchmark_filter=coverPlayerWindow")});
}

// The player with a cover in the environment `player` adds beside another
// in the floor's place in the one `other` adds, without a compositor, over
// the run's rounds; empty when a program is missing or a child does not
// start.
std::vector<AgainstFloor> coverPlayerBesideItself(benchmark::State& state, const QProcessEnvironment& player,
                                                  const QProcessEnvironment& other)
{
    if (!test::XDisplay::missingProgram({QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xprop")})
             .isEmpty()) {
        state.SkipWithError("Xvfb or openbox is not installed");
        return {};
    }
    const int rounds = qEnvironmentVariableIntValue("VT_BENCH_FULL") != 0 ? 6 : 1;
    return againstFloor(state, windowSeconds(state), rounds, false, startCoverPlayer, player, true, other);
}

} // namespace

// The player following a song with a cover against the floor, side by side
// in six rounds of 8 s, without and with a compositor: within twice the
// floor's share, and the X server's work within 1.2 times the floor's.
// The same at each window width against a floor of the same size.
static void coverPlayerAgainstFloor(benchmark::State& state)
{
    const int width = int(state.range(2));
    if (width != defaultWidth && state.range(1) != 0 && qEnvironmentVariableIntValue("VT_BENCH_FULL") == 0) {
        state.SkipWithError("the wider windows with a compositor run under VT_BENCH_FULL=1");
        return;
    }
    QProcessEnvironment extras;
    extras.insert(QString::fromLatin1(coverVariable), QString::number(windowSeconds(state) + 10));
    runAgainstFloor(state, startCoverPlayer, extras, true, width);
}
BENCHMARK(coverPlayerAgainstFloor)
    ->ArgsProduct({{8000}, {0, 1}, {640, 1280, 1920}})
    ->ArgNames({"ms", "compositor", "width"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The player with a cover against the least work its look needs, side by
// side in the same alternating rounds with the floor, at each window width,
// with and without a compositor: within 1.15 times the contender's share.
// Each side's frames in the 0.7 s after a line change against its steady
// ones (player_line_change_ratio): within 1.3.
static void coverPlayerAgainstLeastWork(benchmark::State& state)
{
    const int width = int(state.range(2));
    if (!test::XDisplay::missingProgram({QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xprop")})
             .isEmpty()) {
        state.SkipWithError("Xvfb or openbox is not installed");
        return;
    }
    if (state.range(1) != 0 && !test::XDisplay::missingProgram({QStringLiteral("xcompmgr")}).isEmpty()) {
        state.SkipWithError("xcompmgr is not installed");
        return;
    }
    if ((width != defaultWidth || state.range(1) != 0) && qEnvironmentVariableIntValue("VT_BENCH_FULL") == 0) {
        state.SkipWithError("the wider windows and the compositor run under VT_BENCH_FULL=1");
        return;
    }
    const double seconds = windowSeconds(state);
    QProcessEnvironment floorExtras;
    floorExtras.insert(QString::fromLatin1(floorVariable), QString::number(seconds + 10));
    QProcessEnvironment leastExtras;
    leastExtras.insert(QString::fromLatin1(leastVariable), QString::number(seconds + 10));
    QProcessEnvironment playerExtras;
    playerExtras.insert(QString::fromLatin1(coverVariable), QString::number(seconds + 10));
    // The floor runs in the same rounds, so that both ratios see one load.
    const std::vector<Contender> contenders{{benchmarkChild(QStringLiteral("floorWindow")), floorExtras},
                                            {benchmarkChild(QStringLiteral("leastWorkWindow")), leastExtras},
                                            {startCoverPlayer, playerExtras}};
    const int rounds = qEnvironmentVariableIntValue("VT_BENCH_FULL") != 0 ? 6 : 1;
    for (auto _ : state) {
        const std::vector<std::vector<SideCost>> results =
            inRounds(state, seconds, rounds, state.range(1) != 0, width, contenders);
        if (results.empty()) {
            return;
        }
        std::vector<AgainstFloor> againstLeast;
        std::vector<AgainstFloor> overFloor;
        std::vector<AgainstFloor> leastAgainstFloor;
        for (const std::vector<SideCost>& round : results) {
            againstLeast.push_back({round[1], round[2]});
            overFloor.push_back({round[0], round[2]});
            leastAgainstFloor.push_back({round[0], round[1]});
        }
        reportSides(state, againstLeast, "player", "least", true);
        // The contender must look as the player does.
        const double look = results.front()[1].lookDifference;
        state.counters["least_look_difference"] = look;
        if (look > 2) {
            state.SkipWithError("the least-work contender's words differ from the player's by more than 2 levels");
        }
        reportSides(state, overFloor, "player", "floor", true);
        reportSpread(state, leastAgainstFloor, "least_ratio_to_floor",
                     [](const AgainstFloor& r) { return r.floor.app > 0 ? r.player.app / r.floor.app : 0; });
    }
}
BENCHMARK(coverPlayerAgainstLeastWork)
    ->ArgsProduct({{8000}, {0, 1}, {640, 1280, 1920}})
    ->ArgNames({"ms", "compositor", "width"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Where the player with a cover spends: the whole player side by side with
// itself without a part, in the floor's place, over the same rounds; a
// part's share is what its absence saves of the whole player's work, and
// of its X server's. Parts: 0 the lyric column, 1 the block beside it
// (card, title, bar and transport), 2 both, which leaves the background.
static void coverPlayerParts(benchmark::State& state)
{
    static const char* const parts[] = {"lyrics", "block", "lyrics,block"};
    const QString without = QString::fromLatin1(parts[std::clamp(int(state.range(1)), 0, 2)]);
    QProcessEnvironment whole;
    whole.insert(QString::fromLatin1(coverVariable), QString::number(windowSeconds(state) + 10));
    QProcessEnvironment partial = whole;
    partial.insert(QString::fromLatin1(withoutVariable), without);
    for (auto _ : state) {
        const std::vector<AgainstFloor> results = coverPlayerBesideItself(state, whole, partial);
        if (results.empty()) {
            return;
        }
        const auto report = [&](const std::string& name, const auto& figure) {
            reportSpread(state, results, name, figure);
        };
        const auto share = [](double whole, double part) { return whole > 0 ? 1 - part / whole : 0; };
        report("player_percent_of_a_core", [](const AgainstFloor& r) { return r.player.app; });
        report("without_percent_of_a_core", [](const AgainstFloor& r) { return r.floor.app; });
        report("share", [&](const AgainstFloor& r) { return share(r.player.app, r.floor.app); });
        report("server_share", [&](const AgainstFloor& r) { return share(r.player.server, r.floor.server); });
    }
}
BENCHMARK(coverPlayerParts)
    ->ArgsProduct({{8000}, {0, 1, 2}})
    ->ArgNames({"ms", "without"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The player with a cover playing a word-timed song of 10,000 lines beside
// the same player with a song of 60 lines in the floor's place, over the same
// alternating rounds: the long song's cost per frame of steady play against
// the short one's.
static void longSongAgainstShort(benchmark::State& state)
{
    QProcessEnvironment shortSong;
    shortSong.insert(QString::fromLatin1(coverVariable), QString::number(windowSeconds(state) + 10));
    shortSong.insert(QString::fromLatin1(linesVariable), QStringLiteral("60"));
    QProcessEnvironment longSong = shortSong;
    longSong.insert(QString::fromLatin1(linesVariable), QString::number(state.range(1)));
    for (auto _ : state) {
        const std::vector<AgainstFloor> results = coverPlayerBesideItself(state, longSong, shortSong);
        if (results.empty()) {
            return;
        }
        reportSides(state, results, "long", "short");
    }
}
BENCHMARK(longSongAgainstShort)
    ->ArgsProduct({{8000}, {10000}})
    ->ArgNames({"ms", "lines"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The player's content in its panel with the song paused and word-timed
// lyrics, the model polling its (fake) player twice a second: under 0.5 %
// of one core over 10 s.
static void pausedPlayer(benchmark::State& state)
{
    const double seconds = windowSeconds(state);
    double share = 0;
    int paints = 0;
    int timers = 0;
    for (auto _ : state) {
        test::ModelHarness h;
        h.nowPlaying = test::systemReport(QStringLiteral("Paused Song"), false, 75);
        h.lrclib = test::lineTimeline(QStringLiteral("LRCLIB"), 40);
        PlayerModel model(h.services(), h.temp.defaults(), Clock::system());
        StartupOptions options;
        model.start(options);
        PlayerPanel panel(model, h.temp.defaults());
        wait(2);
        // What still runs while paused: paints and timer events.
        struct Counter : QObject {
            int paints = 0;
            int timers = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                paints += event->type() == QEvent::Paint;
                timers += event->type() == QEvent::Timer;
                return false;
            }
        } counter;
        qApp->installEventFilter(&counter);
        const double start = ownSeconds();
        wait(seconds);
        share = (ownSeconds() - start) / seconds * 100;
        qApp->removeEventFilter(&counter);
        paints = counter.paints;
        timers = counter.timers;
    }
    state.counters["percent_of_a_core"] = share;
    state.counters["paints"] = paints;
    state.counters["timer_events"] = timers;
}
BENCHMARK(pausedPlayer)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
