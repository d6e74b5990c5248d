#pragma once

#include "raster/KeptLayer.h"

#include <QGraphicsEffect>
#include <QHash>
#include <QPointer>
#include <QRegion>
#include <QSet>

#include <array>
#include <functional>
#include <vector>

class QWidget;

namespace vt {

class LyricsStack;

// Composites the still views of the player's content once, into kept
// layers, and lays those over each frame of the moving background, so that
// a frame sends no paint event to a view whose pixels stand still.
// Installed on the widget that holds the content (Qt then paints the
// content only through this effect); the views under the lyric column go
// into one layer and those over it into another, which is clear but for the
// cover's own compositions, and the column, which moves on its own, is laid
// between them from its own kept layer. A view that changes repaints its
// part of the layers only. Every widget under the content is a composited
// view or a holder of views (CompositedView): the layers catch the views'
// updates, and watch the content for where Qt places them (shown, hidden,
// moved, restacked).
class StillLayerEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    struct Parts {
        // The content's children in the layer under the column and over it.
        std::vector<QWidget*> under;
        std::vector<QWidget*> over;
        // The lyric column, laid apart while no fade stands over it.
        LyricsStack* column = nullptr;
        // Repaints a part of the content on screen (its coordinates): the
        // moving background's own update, which Qt paints without visiting
        // the windows' holders, where the view's own would.
        std::function<void(const QRect&)> repaint;
    };

    StillLayerEffect(QWidget& content, Parts parts);
    ~StillLayerEffect() override;

    // Marks `area` of `view` (its own coordinates; all of it when empty) to
    // be painted into the layers again.
    void invalidate(const QWidget& view, const QRect& area = {});
    // Marks `area` of `view` as invalidate() does and repaints it on screen;
    // nothing for a view that is not shown.
    void update(const QWidget& view, const QRect& area = {});
    // The effect that composites `view`, if one does.
    static StillLayerEffect* of(const QWidget& view);

    // Times the layers were painted into, and paint events sent for them
    // (tests).
    int repaints() const { return m_repaints; }

protected:
    void draw(QPainter* painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);
    // Has the layers catch the updates of `view` where it is composited.
    void catchUpdates(QWidget& view);
    // The part of the content `view` covers, shadow and all.
    QRect areaOf(const QWidget& view, QPoint origin, QSize size) const;
    bool columnApart() const;
    // Whether one of the parts the layers hold fades as a whole.
    bool rootFading() const;
    // Grows `area` over every view under an effect that it touches.
    void growOverEffects(const QWidget& view, QRegion& area) const;
    void repaint(const QRegion& stale, bool columnApart);
    // Whether a child of `holder` under an effect touches `area`.
    bool effectWithin(const QWidget& holder, const QRegion& area) const;
    void paintTree(QImage& layer, QWidget& view, const QRegion& area, bool columnApart);

    QWidget& m_content;
    Parts m_parts;
    QPointer<LyricsStack> m_column;
    std::array<KeptLayer, 2> m_layers;
    QRegion m_stale;
    // Where each watched widget stood when last shown, moved or resized.
    QHash<const QObject*, QRect> m_placed;
    QSet<QWidget*> m_caught;
    bool m_columnWasApart = false;
    int m_repaints = 0;
};

} // namespace vt
