#include "cinema/StillLayerEffect.h"

#include "cinema/CompositedView.h"

#include "cinema/PlaybackBar.h"
#include "cinema/PlayerArtworkBackground.h"
#include "cinema/TrackMetaView.h"
#include "cinema/VersetideCinemaView.h"
#include "cinema/WidgetModeClickArea.h"
#include "lyricview/LyricsStack.h"
#include "model/ModelHarness.h"
#include "support/FakeBackgroundHost.h"
#include "support/FakeCinemaHost.h"
#include "support/FakeLyricViewHost.h"
#include "support/FixedAccessibility.h"
#include "support/ManualClock.h"
#include "support/ManualFrameClock.h"
#include "support/ViewShots.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPaintEvent>
#include <QPainter>

#include <QGraphicsOpacityEffect>

#include <gtest/gtest.h>

#include <map>

using namespace vt;

namespace {

// Paint events by receiver, while it lives.
struct PaintCounter : QObject {
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints[watched];
        }
        return false;
    }
    int of(QObject* object) const
    {
        const auto found = paints.find(object);
        return found == paints.end() ? 0 : found->second;
    }
    int total() const
    {
        int sum = 0;
        for (const auto& [object, count] : paints) {
            sum += count;
        }
        return sum;
    }
    std::map<QObject*, int> paints;
};

// How two renders differ: the largest difference of a channel and the
// pixels that differ at all.
struct Difference {
    int largest = 0;
    int pixels = 0;
};

Difference differenceOf(const QImage& a, const QImage& b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int channel = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                          std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
            d.largest = std::max(d.largest, channel);
            d.pixels += channel > 0;
        }
    }
    return d;
}

// A composited view of one colour.
struct Swatch : Composited<QWidget> {
    explicit Swatch(QWidget* parent) : Composited(parent) {}
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
    QColor colour = QColor(250, 20, 20);
};

class StillLayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::useTestFont();
        host.play(200, 30);
        host.lyricLines = true;
        host.image = QImage(64, 64, QImage::Format_RGB32);
        host.image->fill(QColor(30, 120, 200));
        lyricHost.setLyrics(test::lineTimeline(QStringLiteral("test"), 6));
    }

    VersetideCinemaView& make(QSize size)
    {
        view = std::make_unique<VersetideCinemaView>(VersetideCinemaView::Hosts{host, background, lyricHost, clock},
                                                     nullptr, &frames, &accessibility);
        view->setPointerSource([] { return QPoint(-1000, -1000); });
        view->resize(size);
        view->show();
        return *view;
    }
    QImage render(qreal scale)
    {
        QImage image((QSizeF(view->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(QColor(24, 28, 40));
        view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    // The view rendered through its layers and by its views painting
    // themselves.
    std::pair<QImage, QImage> bothWays(qreal scale)
    {
        view->setStillLayer(true);
        const QImage composited = render(scale);
        view->setStillLayer(false);
        const QImage painted = render(scale);
        view->setStillLayer(true);
        return {composited, painted};
    }
    void hoverStrip()
    {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(view->strip(), &enter);
    }

    test::ManualClock clock;
    test::ManualFrameClock frames;
    test::FixedAccessibility accessibility;
    test::FakeCinemaHost host;
    test::FakeBackgroundHost background;
    test::FakeLyricViewHost lyricHost{frames};
    std::unique_ptr<VersetideCinemaView> view;
};

} // namespace

// Every composition, background and state looks as it did when each view
// painted itself over the background, at every pixel ratio the views are
// drawn at: within two levels a channel where layers laid over one another
// round otherwise than views painted over one another.
TEST_F(StillLayerTest, LooksAsTheViewsPaintingThemselves)
{
    struct Case {
        const char* name;
        QSize size;
        PlayerLayoutMode mode;
        bool showLyrics;
        bool dynamic;
        bool hovered;
    } cases[] = {
        {"immersive", {900, 600}, PlayerLayoutMode::full, true, false, false},
        {"immersive, panel", {640, 440}, PlayerLayoutMode::full, true, true, false},
        {"collapsed", {900, 600}, PlayerLayoutMode::compact, true, false, false},
        {"collapsed, strip shown", {640, 440}, PlayerLayoutMode::compact, true, true, true},
        {"artwork only", {800, 600}, PlayerLayoutMode::full, false, true, false},
        {"full artwork", {299, 400}, PlayerLayoutMode::full, true, false, false},
        {"full artwork, band shown", {299, 400}, PlayerLayoutMode::full, true, true, true},
    };
    accessibility.setReduceMotion(true);
    for (const auto& c : cases) {
        for (const qreal scale : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << scale);
            host.layout = c.mode;
            host.lyricsShown = c.showLyrics;
            background.song = c.dynamic;
            background.image = c.dynamic ? host.image : std::nullopt;
            auto& v = make(c.size);
            if (c.hovered) {
                hoverStrip();
            }
            (void)v;
            const auto [composited, painted] = bothWays(scale);
            const Difference d = differenceOf(composited, painted);
            EXPECT_LE(d.largest, 2) << d.pixels << " pixels differ";
            if (d.pixels > 0) {
                std::cout << "[ differs ] " << c.name << " at " << scale << ": " << d.pixels << " pixels, up to "
                          << d.largest << " levels\n";
            }
            test::saveViewShot(composited, QStringLiteral("still-%1-%2").arg(QString::fromLatin1(c.name)).arg(scale));
        }
    }
}

// A frame of the moving background lays the kept layers: the still views
// get no paint event, and a change repaints the view that changed only.
TEST_F(StillLayerTest, AFrameSendsNoPaintEventToStillViews)
{
    auto& v = make({900, 600});
    render(1);
    PaintCounter counter;
    for (int i = 0; i < 3; ++i) {
        render(1);
    }
    EXPECT_EQ(counter.of(v.trackText()), 0);
    EXPECT_EQ(counter.of(v.playbackBar()), 0);
    EXPECT_EQ(counter.of(v.lyricsStack()), 0) << "the column is laid from its own layer";
    EXPECT_EQ(counter.total() - counter.of(v.background()) - counter.of(&v), 0);

    host.song->title = QStringLiteral("Another Title");
    host.notify();
    QCoreApplication::processEvents();
    const QImage changed = render(1);
    EXPECT_GE(counter.of(v.trackText()), 1) << "the new title is painted";
    const int titlePaints = counter.of(v.trackText());
    render(1);
    EXPECT_EQ(counter.of(v.trackText()), titlePaints) << "and then laid from the layer";
    view->setStillLayer(false);
    EXPECT_LE(differenceOf(changed, render(1)).largest, 2) << "the layer shows the new title";
}

// A fade step within the content repaints what fades, in the layer: the
// lyric column beside it, which neither fades nor moves, keeps being laid
// from its own.
TEST_F(StillLayerTest, AFadeStepRepaintsWhatFadesInTheLayer)
{
    auto& v = make({640, 440});
    host.layout = PlayerLayoutMode::compact;
    host.notify();
    QCoreApplication::processEvents();
    render(1);
    hoverStrip();
    frames.advance(0.05);
    QCoreApplication::processEvents();
    render(1);
    PaintCounter counter;
    frames.advance(0.05);
    QCoreApplication::processEvents();
    const QImage composited = render(1);
    const QList<QGraphicsOpacityEffect*> fades = v.findChildren<QGraphicsOpacityEffect*>();
    ASSERT_FALSE(fades.isEmpty()) << "a fade is under way";
    int fadedPaints = 0;
    for (const QGraphicsOpacityEffect* fade : fades) {
        const auto* faded = qobject_cast<const QWidget*>(fade->parent());
        for (const auto& [receiver, paints] : counter.paints) {
            const auto* widget = qobject_cast<const QWidget*>(receiver);
            // What fades is painted through the view that holds it.
            if (widget && (widget == faded || widget->isAncestorOf(faded) || faded->isAncestorOf(widget))
                && widget != &v) {
                fadedPaints += paints;
            }
        }
    }
    EXPECT_GE(fadedPaints, 1) << "the fading part is painted";
    EXPECT_EQ(counter.of(v.lyricsStack()), 0);
    view->setStillLayer(false);
    EXPECT_LE(differenceOf(composited, render(1)).largest, 2);
}

// What Qt changes by itself, and the views' own changes, reach the layer:
// after each, it shows what the views painting themselves show.
TEST_F(StillLayerTest, ChangesShowInTheLayer)
{
    auto& v = make({640, 440});
    host.layout = PlayerLayoutMode::compact;
    host.notify();
    QCoreApplication::processEvents();
    render(1);
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"title",
         [&] {
             host.song->title = QStringLiteral("Elsewhere");
             host.notify();
         }},
        {"strip fading in",
         [&] {
             hoverStrip();
             frames.advance(0.1);
         }},
        {"strip shown", [&] { frames.advance(1); }},
        {"controls hidden",
         [&] {
             host.controlsVisible = false;
             host.notify();
         }},
        {"layout full",
         [&] {
             host.layout = PlayerLayoutMode::full;
             host.notify();
             frames.advance(0.1);
         }},
        {"layout settled", [&] { frames.advance(1); }},
        {"resized", [&] { v.resize(800, 560); }},
        {"lyrics hidden",
         [&] {
             host.lyricsShown = false;
             host.notify();
             frames.advance(0.1);
         }},
        {"lyrics hidden, settled", [&] { frames.advance(1); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        QCoreApplication::processEvents();
        const QImage composited = render(1);
        view->setStillLayer(false);
        const QImage painted = render(1);
        view->setStillLayer(true);
        // Switching the layer back on paints it afresh: look once more
        // after the next change.
        render(1);
        EXPECT_LE(differenceOf(composited, painted).largest, 2);
    }
}

// Every widget under the content, in every composition and state, is a
// composited view, a holder of views or the column laid apart; a widget
// that is none of them would show stale pixels once it changed.
TEST_F(StillLayerTest, EveryWidgetUnderTheContentIsCompositedOrHoldsViews)
{
    struct Case {
        const char* name;
        QSize size;
        PlayerLayoutMode mode;
        bool showLyrics;
        bool hovered;
    } cases[] = {
        {"immersive", {900, 600}, PlayerLayoutMode::full, true, false},
        {"immersive, panel", {640, 440}, PlayerLayoutMode::full, true, true},
        {"collapsed", {900, 600}, PlayerLayoutMode::compact, true, false},
        {"collapsed, strip shown", {640, 440}, PlayerLayoutMode::compact, true, true},
        {"artwork only", {800, 600}, PlayerLayoutMode::full, false, false},
        {"artwork only, narrow", {300, 420}, PlayerLayoutMode::compact, false, true},
        {"full artwork, band shown", {299, 400}, PlayerLayoutMode::full, true, true},
    };
    accessibility.setReduceMotion(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.layout = c.mode;
        host.lyricsShown = c.showLyrics;
        auto& v = make(c.size);
        if (c.hovered) {
            hoverStrip();
        }
        render(1);
        int views = 0;
        for (QWidget* widget : v.clickArea()->findChildren<QWidget*>()) {
            views += CompositedView::is(*widget);
            EXPECT_TRUE(CompositedView::is(*widget) || CompositedView::isHolder(*widget) || widget == v.lyricsStack())
                << widget->metaObject()->className() << " " << widget->objectName().toStdString()
                << " is neither a composited view nor a holder";
        }
        EXPECT_GE(views, 5);
    }
}

// A composited view's plain update() shows in the layer, as does a repaint
// Qt asks of it by itself; the view gets no paint event from a frame after.
TEST_F(StillLayerTest, APlainUpdateShowsInTheLayer)
{
    auto& v = make({900, 600});
    render(1);
    auto* swatch = new Swatch(v.mainGroup());
    swatch->setGeometry(4, 4, 24, 16);
    swatch->show();
    QCoreApplication::processEvents();
    const QPoint probe = swatch->mapTo(&v, QPoint(6, 6));
    EXPECT_EQ(render(1).pixelColor(probe), swatch->colour);

    swatch->colour = QColor(20, 250, 20);
    swatch->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(render(1).pixelColor(probe), swatch->colour) << "update()";

    swatch->colour = QColor(20, 20, 250);
    swatch->setPalette(QPalette(Qt::yellow));
    QCoreApplication::processEvents();
    EXPECT_EQ(render(1).pixelColor(probe), swatch->colour) << "a repaint Qt asks";

    PaintCounter counter;
    render(1);
    EXPECT_EQ(counter.of(swatch), 0);
    view->setStillLayer(false);
    swatch->colour = QColor(250, 250, 20);
    swatch->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(render(1).pixelColor(probe), swatch->colour) << "painting itself without the layers";
}
