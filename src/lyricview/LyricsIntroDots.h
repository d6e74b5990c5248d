#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace vt {

// The three dots of an instrumental intro or a long break: they fill one
// after another across the gap, each swelling a little past full size,
// rising and glowing as it fills. The lyric column paints them over its
// layer, one row at a time, at the host's position; no widget is involved,
// so a running intro costs no child repaints.
class LyricsIntroDots {
public:
    // What a dots row is drawn from.
    struct Inputs {
        qreal fontSize = 40;
        // The row is the current one.
        bool active = false;
        // Playing, with the player window visible.
        bool playing = false;
        // The gap, in playback seconds.
        double start = 0;
        double end = 0;
    };

    // The frame the dots fill exactly: 1.7 by 1.2 font sizes.
    static QSizeF size(qreal fontSize);
    // The room the glow takes beyond the frame on every side.
    static qreal glowMargin(qreal fontSize);
    // Every frame is needed only while the dots can be seen moving (the
    // caller knows whether its window is visible).
    static bool needsFrames(const Inputs& dots, bool reduceMotion);

    // Paints the dots centred in `rect` for the playback `position`.
    void paint(QPainter& painter, const QRectF& rect, const Inputs& dots, double position, bool reduceMotion);

private:
    const QImage& glowSprite(qreal fontSize, qreal scale);

    QImage m_glow;
    qreal m_glowFontSize = 0;
};

} // namespace vt
