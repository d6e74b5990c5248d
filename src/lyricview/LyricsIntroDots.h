#pragma once

#include "LyricSurface.h"

#include <QImage>

class QPainter;

namespace vt {

// Three dots that fill one after another across an instrumental gap, each
// swelling a little past full size, rising and glowing as it fills.
class InstrumentalDots {
public:
    // The frame the dots fill exactly: 1.7 by 1.2 font sizes.
    static QSizeF size(qreal fontSize);
    // The room the glow takes beyond the frame on every side.
    static qreal glowMargin(qreal fontSize);
    // Paints the dots centred in `rect` for the playback `position`.
    void paint(QPainter& painter, const QRectF& rect, qreal fontSize, double position, double start, double end,
               bool active, bool reduceMotion);

private:
    const QImage& glowSprite(qreal fontSize, qreal scale);

    QImage m_glow;
    qreal m_glowFontSize = 0;
};

// The dots row the lyric column places for the intro and for long breaks. It
// reads the position from the host and asks the frame clock for frames only
// while active, playing, visible and with motion allowed; otherwise it
// repaints on the host's changes. It never takes mouse events.
class LyricsIntroDots final : public LyricSurface {
    Q_OBJECT
public:
    // Null clock and accessibility are the application's.
    explicit LyricsIntroDots(LyricViewHost& host, QWidget* parent = nullptr, FrameClock* frameClock = nullptr,
                             Accessibility* accessibility = nullptr);
    ~LyricsIntroDots() override;

    void setFontSize(qreal size);
    void setActive(bool active);
    void setPlaying(bool playing);
    void setGap(double start, double end);
    void setAccessibilityDescription(const QString& description);

    // The dots' frame with room for their glow around it.
    QSize sizeHint() const override;

protected:
    void hostChanged() override;
    void accessibilityChanged() override { hostChanged(); }
    void visibilityChanged(bool) override { schedule(); }
    void paintEvent(QPaintEvent* event) override;

private:
    void schedule();

    InstrumentalDots m_dots;
    qreal m_fontSize = 40;
    bool m_active = false;
    bool m_playing = false;
    double m_start = 0;
    double m_end = 0;
};

} // namespace vt
