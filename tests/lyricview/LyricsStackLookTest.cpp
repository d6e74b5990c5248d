#include "LyricsStackParts.h"

#include "raster/FadedLay.h"

#include "support/ImageDifference.h"
#include "support/ViewShots.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace vt;
using namespace vt::test;

namespace {

// How the column is set up: the song, its style, Reduce Motion, and the
// place and size a layout gives it.
struct Setup {
    bool words = true;
    LyricsAnimation style = LyricsAnimation::word;
    bool reduceMotion = false;
    bool activeAtTop = false;
    QSize size{600, 400};
};

struct Column : LyricsStackParts {
    explicit Column(const Setup& setup)
    {
        accessibility.setReduceMotion(setup.reduceMotion);
        host.setSnapshot(playingSong(60));
        host.setLyrics(setup.words ? wordSong(6) : twoSecondLines(12));
        host.setStyle(setup.style);
        // Just before a line change.
        host.setPosition(setup.words ? 5.9 : 4.7);
        host.setPlaying(true);
        makeStack(setup.size, setup.activeAtTop);
    }

    void advance(double seconds)
    {
        clock.advance(seconds);
        frames.advance(seconds);
        settle();
    }

    QImage backdrop() const
    {
        const qreal scale = stack->devicePixelRatioF();
        QImage image((QSizeF(stack->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(QColor(24, 28, 40));
        return image;
    }

    // As the window shows it: from the kept layer, the column away from the
    // window's corner (on whole pixels at every scale the table runs at),
    // where anything laid straight in must find its place.
    QImage shown()
    {
        static constexpr QPoint place(8, 24);
        const qreal scale = stack->devicePixelRatioF();
        QImage window((QSizeF(stack->size() + QSize(place.x(), place.y())) * scale).toSize(),
                      QImage::Format_ARGB32_Premultiplied);
        window.setDevicePixelRatio(scale);
        window.fill(QColor(24, 28, 40));
        stack->render(&window, place, QRegion(), QWidget::DrawChildren);
        QImage image = window.copy(QRect(place * scale, (QSizeF(stack->size()) * scale).toSize()));
        image.setDevicePixelRatio(scale);
        return image;
    }
};

QString name(const Setup& setup)
{
    static const char* const styles[] = {"line", "word", "soft", "balanced"};
    return QStringLiteral("%1-%2%3%4-%5x%6")
        .arg(setup.words ? QStringLiteral("words") : QStringLiteral("lines"),
             QString::fromLatin1(styles[int(setup.style)]), setup.reduceMotion ? QStringLiteral("-still") : QString(),
             setup.activeAtTop ? QStringLiteral("-top") : QString())
        .arg(setup.size.width())
        .arg(setup.size.height());
}

// The column as the window shows it through a line change: every frame
// painted, every third kept.
std::vector<QImage> throughALineChange(const Setup& setup, bool lay)
{
    FadedLay::setEnabled(lay);
    Column column(setup);
    std::vector<QImage> frames;
    for (int frame = 0; frame < 66; ++frame) {
        column.advance(1.0 / 60);
        QImage shown = column.shown();
        if (frame % 3 == 0) {
            frames.push_back(std::move(shown));
        }
    }
    frames.push_back(column.shown());
    FadedLay::setEnabled(true);
    return frames;
}

// Through a line change, frame by frame at rest, mid-glide, mid-tween and
// settled again, the column laid from its kept rows shows what it showed
// with every row drawn into its layer through the painter, within 2 levels
// a channel.
void compareThroughALineChange(const Setup& setup)
{
    const std::vector<QImage> laid = throughALineChange(setup, true);
    const std::vector<QImage> drawn = throughALineChange(setup, false);
    const qreal ratio = laid.front().devicePixelRatio();
    if (qEnvironmentVariableIsSet("VT_LOOK_SCALE")) {
        ASSERT_EQ(ratio, qEnvironmentVariable("VT_LOOK_SCALE").toDouble());
    }
    const QString scale = QString::number(ratio);
    int largest = 0;
    size_t worst = 0;
    for (size_t i = 0; i < laid.size(); ++i) {
        const int difference = test::largestByteDifference(laid[i], drawn[i]);
        if (difference > 2 && largest <= 2) {
            saveViewShot(laid[i], QStringLiteral("LyricsStackLook-%1-at%2-differs-laid").arg(name(setup), scale));
            saveViewShot(drawn[i], QStringLiteral("LyricsStackLook-%1-at%2-differs-drawn").arg(name(setup), scale));
        }
        if (difference > largest) {
            largest = difference;
            worst = i;
        }
    }
    EXPECT_LE(largest, 2) << name(setup).toStdString() << " at scale " << scale.toStdString() << ", frame "
                          << worst * 3;
    saveViewShot(laid[10], QStringLiteral("LyricsStackLook-%1-at%2-mid").arg(name(setup), scale));
    saveViewShot(laid.back(), QStringLiteral("LyricsStackLook-%1-at%2-settled").arg(name(setup), scale));
}

// The column as a window shows it, frame by frame through a line change: on
// each frame only what the column asks to have repainted is painted again,
// the backdrop under it first, and the rest stays as it was. Each frame
// shows what the column painted afresh at that time shows, within 2 levels
// a channel: nothing stale, nothing missing.
void compareWithPartialRepaints(const Setup& setup)
{
    Column column(setup);
    QRegion asked;
    column.stack->setRepaint([&](const QRegion& area) { asked |= area; });
    QImage window = column.shown();
    const QString scale = QString::number(window.devicePixelRatio());
    int largest = 0;
    int worst = 0;
    for (int frame = 0; frame < 66; ++frame) {
        asked = QRegion();
        column.advance(1.0 / 60);
        if (!asked.isEmpty()) {
            QPainter painter(&window);
            painter.setClipRegion(asked);
            painter.fillRect(asked.boundingRect(), QColor(24, 28, 40));
            painter.setClipping(false);
            column.stack->render(&painter, asked.boundingRect().topLeft(), asked, QWidget::DrawChildren);
        }
        QImage fresh = column.backdrop();
        {
            QPainter painter(&fresh);
            column.stack->paintColumn(painter, column.frames.now());
        }
        const int difference = test::largestByteDifference(window, fresh);
        if (difference > 2 && largest <= 2) {
            saveViewShot(window, QStringLiteral("LyricsStackLook-%1-at%2-repaints-shown").arg(name(setup), scale));
            saveViewShot(fresh, QStringLiteral("LyricsStackLook-%1-at%2-repaints-fresh").arg(name(setup), scale));
        }
        if (difference > largest) {
            largest = difference;
            worst = frame;
        }
    }
    EXPECT_LE(largest, 2) << name(setup).toStdString() << " at scale " << scale.toStdString() << ", frame " << worst;
}

void compareTable()
{
    std::vector<Setup> setups;
    for (const LyricsAnimation style :
         {LyricsAnimation::line, LyricsAnimation::word, LyricsAnimation::soft, LyricsAnimation::balanced}) {
        for (const bool reduceMotion : {false, true}) {
            setups.push_back({true, style, reduceMotion, false, {600, 400}});
        }
    }
    // The layouts' places and sizes.
    setups.push_back({true, LyricsAnimation::word, false, true, {600, 400}});
    setups.push_back({true, LyricsAnimation::soft, false, false, {340, 520}});
    setups.push_back({true, LyricsAnimation::balanced, false, true, {900, 260}});
    setups.push_back({false, LyricsAnimation::line, false, false, {600, 400}});
    setups.push_back({false, LyricsAnimation::line, false, true, {340, 520}});
    for (const Setup& setup : setups) {
        compareThroughALineChange(setup);
    }
}

// The sung line at the top of the column, where its moving words meet the
// edge fade, a style whose words swell, and sung lines whose words are laid
// over the layer, which then holds none of them.
void compareRepaintTable()
{
    compareWithPartialRepaints({true, LyricsAnimation::word, false, true, {600, 400}});
    compareWithPartialRepaints({true, LyricsAnimation::balanced, false, false, {600, 400}});
    compareWithPartialRepaints({true, LyricsAnimation::soft, false, false, {600, 400}});
    compareWithPartialRepaints({true, LyricsAnimation::word, false, false, {340, 520}});
}

// The column takes its pixel ratio from its screen: the table runs in a
// child process at each other scale.
void compareInAChild(const char* scale, const char* test, const std::function<void()>& table = compareTable)
{
    if (qEnvironmentVariableIsSet("VT_LOOK_SCALE")) {
        table();
        return;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
    environment.insert(QStringLiteral("VT_LOOK_SCALE"), QString::fromLatin1(scale));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LyricsStackLookTest.") + QString::fromLatin1(test)});
    ASSERT_TRUE(child.waitForFinished(280000)) << "scale " << scale;
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << "scale " << scale << "\n" << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace

TEST(LyricsStackLookTest, KeptRowsLookAsDrawnAtScaleOne)
{
    useTestFont();
    if (!qEnvironmentVariableIsSet("VT_LOOK_SCALE")) {
        compareTable();
    }
}

TEST(LyricsStackLookTest, KeptRowsLookAsDrawnAtScaleOneAndAHalf)
{
    useTestFont();
    compareInAChild("1.5", "KeptRowsLookAsDrawnAtScaleOneAndAHalf");
}

TEST(LyricsStackLookTest, KeptRowsLookAsDrawnAtScaleTwo)
{
    useTestFont();
    compareInAChild("2", "KeptRowsLookAsDrawnAtScaleTwo");
}

TEST(LyricsStackLookTest, PartialRepaintsShowTheColumnAsPaintedAfreshAtScaleOne)
{
    useTestFont();
    if (!qEnvironmentVariableIsSet("VT_LOOK_SCALE")) {
        compareRepaintTable();
    }
}

TEST(LyricsStackLookTest, PartialRepaintsShowTheColumnAsPaintedAfreshAtScaleOneAndAHalf)
{
    useTestFont();
    compareInAChild("1.5", "PartialRepaintsShowTheColumnAsPaintedAfreshAtScaleOneAndAHalf", compareRepaintTable);
}
