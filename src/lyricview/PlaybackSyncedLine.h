#pragma once

#include "CompositedLyricLine.h"
#include "CompositedLyricView.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace vt {

class Accessibility;
class FrameClock;
class FrameClockSubscription;
class LyricViewHost;
class WindowVisibility;

// The word-timed line the lyric column places for a line it shows. It reads
// the host on every change, draws through a CompositedLyricView and asks the
// frame clock for frames only while the line is sung, playing, visible and
// moving. It never takes mouse events.
class PlaybackSyncedLine final : public QWidget {
    Q_OBJECT
public:
    // Null clock and accessibility are the application's.
    explicit PlaybackSyncedLine(LyricViewHost& host, QWidget* parent = nullptr, FrameClock* frameClock = nullptr,
                                Accessibility* accessibility = nullptr);
    ~PlaybackSyncedLine() override;

    // The line with its word groups (the host's stored ones when none).
    void setLine(const LyricLine& line, std::optional<QList<LyricMotion::WordGroup>> groups = std::nullopt);
    void setFontSize(qreal size);
    void setActive(bool active);

    // The inputs for the host's state now.
    CompositedLyricLine inputs() const;
    const CompositedLyricView& view() const { return m_view; }
    bool isTicking() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A hidden line keeps no glyph images; shown again, it renders them anew.
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh(bool force = false);
    void updateFrames();

    LyricViewHost& m_host;
    FrameClock& m_frameClock;
    Accessibility& m_accessibility;
    std::unique_ptr<FrameClockSubscription> m_frames;
    WindowVisibility* m_visibility;
    CompositedLyricView m_view;
    LyricLine m_line;
    std::optional<QList<LyricMotion::WordGroup>> m_groups;
    qreal m_fontSize = 40;
    bool m_active = false;
    std::optional<CompositedLyricLine> m_applied;
    double m_frameTime = 0;
};

} // namespace vt
