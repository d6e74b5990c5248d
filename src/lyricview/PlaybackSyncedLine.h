#pragma once

#include "CompositedLyricLine.h"
#include "CompositedLyricView.h"
#include "LyricSurface.h"

#include <optional>

namespace vt {

// The word-timed line the lyric column places for a line it shows. It reads
// the host on every change, draws through a CompositedLyricView and asks the
// frame clock for frames only while the line is sung, playing, visible and
// moving. It never takes mouse events.
class PlaybackSyncedLine final : public LyricSurface {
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

    // The compared inputs for the host's state now (without the groups).
    CompositedLyricLine inputs() const;
    const CompositedLyricView& view() const { return m_view; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void hostChanged() override { refresh(); }
    // Reduce Motion is not among the compared inputs, but it must end the
    // motion at once.
    void accessibilityChanged() override { refresh(true); }
    void visibilityChanged(bool visible) override;
    void frame(double frameTime) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A hidden line keeps no glyph images; shown again, it renders them anew.
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh(bool force = false);
    void updateFrames();

    CompositedLyricView m_view;
    LyricLine m_line;
    std::optional<QList<LyricMotion::WordGroup>> m_groups;
    qreal m_fontSize = 40;
    bool m_active = false;
    std::optional<CompositedLyricLine> m_applied;
    double m_frameTime = 0;
};

} // namespace vt
