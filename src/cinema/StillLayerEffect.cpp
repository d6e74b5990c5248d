#include "StillLayerEffect.h"

#include "CompositedView.h"
#include "WidgetPaintInternals.h"

#include "lyricview/LyricsStack.h"
#include "raster/RasterTarget.h"

#include <QChildEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMoveEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>

namespace vt {

namespace {

constexpr int underLayer = 0;
constexpr int overLayer = 1;

} // namespace

StillLayerEffect::StillLayerEffect(QWidget& content, Parts parts)
    : QGraphicsEffect(&content), m_content(content), m_parts(std::move(parts)), m_column(m_parts.column)
{
    for (QObject* child : content.children()) {
        watch(child);
    }
    content.installEventFilter(this);
}

StillLayerEffect::~StillLayerEffect()
{
    // The views left paint themselves again. The content may be deleting
    // its children: only those still here are known.
    for (QWidget* view : std::as_const(m_caught)) {
        WidgetPaintInternals::catchUpdates(*view, false);
    }
}

void StillLayerEffect::catchUpdates(QWidget& view)
{
    if (CompositedView::is(view)) {
        WidgetPaintInternals::catchUpdates(view, true);
        m_caught.insert(&view);
    }
}

StillLayerEffect* StillLayerEffect::of(const QWidget& view)
{
    for (const QWidget* widget = &view; widget; widget = widget->parentWidget()) {
        if (auto* effect = qobject_cast<StillLayerEffect*>(widget->graphicsEffect())) {
            return effect;
        }
        if (widget->isWindow()) {
            break;
        }
    }
    return nullptr;
}

void StillLayerEffect::watch(QObject* object)
{
    if (!object->isWidgetType()) {
        return;
    }
    object->installEventFilter(this);
    auto* view = static_cast<QWidget*>(object);
    // A view added later is caught once shown, when it is whole.
    catchUpdates(*view);
    m_placed[view] = areaOf(*view, view->mapTo(&m_content, QPoint(0, 0)), view->size());
    connect(object, &QObject::destroyed, this, [this, object, view] {
        m_placed.remove(object);
        m_caught.remove(view);
    });
    for (QObject* child : object->children()) {
        watch(child);
    }
}

QRect StillLayerEffect::areaOf(const QWidget& view, QPoint origin, QSize size) const
{
    const QRect area(origin, size);
    if (const QGraphicsEffect* effect = view.graphicsEffect()) {
        return effect->boundingRectFor(QRectF(area)).toAlignedRect();
    }
    return area;
}

void StillLayerEffect::update(const QWidget& view, const QRect& area)
{
    // A hidden view's changes show once it is shown, which repaints it.
    if (!view.isVisibleTo(&m_content)) {
        return;
    }
    invalidate(view, area);
    const QPoint origin = view.mapTo(&m_content, QPoint(0, 0));
    const QRect shown = area.isEmpty() ? areaOf(view, origin, view.size()) : area.translated(origin);
    if (m_parts.repaint) {
        m_parts.repaint(shown);
    } else {
        m_content.update(shown);
    }
}

void StillLayerEffect::invalidate(const QWidget& view, const QRect& area)
{
    if (&view == &m_content) {
        m_stale |= area.isEmpty() ? m_content.rect() : area;
        return;
    }
    const QPoint origin = view.mapTo(&m_content, QPoint(0, 0));
    m_stale |= area.isEmpty() ? areaOf(view, origin, view.size()) : area.translated(origin);
}

bool StillLayerEffect::eventFilter(QObject* watched, QEvent* event)
{
    auto* view = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::ChildAdded:
        watch(static_cast<QChildEvent*>(event)->child());
        break;
    case QEvent::ChildRemoved:
        invalidate(*view);
        break;
    case QEvent::Hide:
        if (view != &m_content) {
            m_stale |= m_placed.value(view);
            invalidate(*view);
        }
        break;
    case QEvent::Show:
        catchUpdates(*view);
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::Resize:
        // Qt moves a widget and then resizes it: where it stood before
        // both is known only from its last place.
        if (view != &m_content) {
            const QRect area = areaOf(*view, view->mapTo(&m_content, QPoint(0, 0)), view->size());
            QRect& placed = m_placed[view];
            m_stale |= placed;
            m_stale |= area;
            placed = area;
        }
        break;
    case QEvent::ZOrderChange:
    case QEvent::ParentChange:
        if (view != &m_content) {
            invalidate(*view);
        }
        break;
    // A repaint asked for while a holder or the column painted; a view's
    // own comes to the view (CompositedView).
    case QEvent::UpdateLater:
        if (view != &m_content && !CompositedView::is(*view)) {
            invalidate(*view);
        }
        break;
    default:
        break;
    }
    return false;
}

bool StillLayerEffect::columnApart() const
{
    if (!m_column || !m_column->isVisibleTo(&m_content)) {
        return false;
    }
    // A fade over the column takes it into the layer with what it fades.
    for (const QWidget* widget = m_column; widget && widget != &m_content; widget = widget->parentWidget()) {
        if (widget->graphicsEffect()) {
            return false;
        }
    }
    return true;
}

bool StillLayerEffect::rootFading() const
{
    for (const auto* roots : {&m_parts.under, &m_parts.over}) {
        for (const QWidget* root : *roots) {
            if (!root->isHidden() && qobject_cast<const QGraphicsOpacityEffect*>(root->graphicsEffect())) {
                return true;
            }
        }
    }
    return false;
}

void StillLayerEffect::draw(QPainter* painter)
{
    // A fade of a view within the content repaints its part of the layers
    // on each step; one of a whole part of the content (the main content
    // after a lyrics toggle) is drawn as Qt draws it, since Qt renders a
    // view under an effect only through a holder of it, and the layers are
    // painted afresh once it ends.
    if (rootFading()) {
        m_stale = m_content.rect();
        const WidgetPaintInternals::Painting painting(m_content);
        drawSource(painter);
        return;
    }
    const QSize size = m_content.size();
    const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    bool fresh = false;
    for (KeptLayer& layer : m_layers) {
        fresh = layer.fit(size, scale) || fresh;
    }
    if (fresh) {
        m_stale = m_content.rect();
    }
    // A layer with no memory for its size skips the frame (logged where it
    // was made).
    if (!size.isEmpty() && std::any_of(m_layers.cbegin(), m_layers.cend(), [](const KeptLayer& layer) {
            return layer.image().isNull();
        })) {
        return;
    }
    const bool apart = columnApart();
    if (apart != m_columnWasApart && m_column) {
        m_columnWasApart = apart;
        invalidate(*m_column);
    }
    const QRegion stale = m_stale & m_content.rect();
    m_stale = QRegion();
    if (!stale.isEmpty()) {
        repaint(stale, apart);
    }

    // The column between the two layers, laid from its own.
    const auto paintColumn = [&] {
        if (!apart) {
            return;
        }
        painter->save();
        painter->translate(m_column->mapTo(&m_content, QPoint(0, 0)));
        m_column->paintComposited(*painter);
        painter->restore();
    };
    if (const auto target = RasterTarget::of(*painter, size)) {
        m_layers[underLayer].lay(*target, {});
        paintColumn();
        m_layers[overLayer].lay(*target, {});
        return;
    }
    m_layers[underLayer].draw(*painter, {});
    paintColumn();
    m_layers[overLayer].draw(*painter, {});
}

void StillLayerEffect::growOverEffects(const QWidget& view, QRegion& area) const
{
    if (view.isHidden()) {
        return;
    }
    const QRect own = areaOf(view, view.mapTo(&m_content, QPoint(0, 0)), view.size());
    if (!area.intersects(own)) {
        return;
    }
    if (view.graphicsEffect()) {
        area |= own;
        return;
    }
    for (const QObject* child : view.children()) {
        if (child->isWidgetType()) {
            growOverEffects(*static_cast<const QWidget*>(child), area);
        }
    }
}

void StillLayerEffect::repaint(const QRegion& stale, bool columnApart)
{
    const std::array<const std::vector<QWidget*>*, 2> roots = {&m_parts.under, &m_parts.over};
    // A view under an effect (a fade, the card's shadow) is painted whole:
    // the effect draws its picture of all of it.
    QRegion area = stale;
    for (const auto* layer : roots) {
        for (const QWidget* root : *layer) {
            growOverEffects(*root, area);
        }
    }
    area &= m_content.rect();
    for (int i = 0; i < 2; ++i) {
        KeptLayer& layer = m_layers[size_t(i)];
        layer.clear(area);
        for (QWidget* root : *roots[size_t(i)]) {
            paintTree(layer.image(), *root, area, columnApart);
        }
        layer.markInk(area);
    }
}

void StillLayerEffect::paintTree(QImage& layer, QWidget& view, const QRegion& area, bool columnApart)
{
    if (view.isHidden() || view.isWindow() || (columnApart && &view == m_column)) {
        return;
    }
    const QPoint origin = view.mapTo(&m_content, QPoint(0, 0));
    const QRegion part = area & areaOf(view, origin, view.size());
    if (part.isEmpty()) {
        return;
    }
    const bool holder = !view.graphicsEffect() && CompositedView::isHolder(view);
    if (holder && !effectWithin(view, part)) {
        for (QObject* child : view.children()) {
            if (child->isWidgetType()) {
                paintTree(layer, *static_cast<QWidget*>(child), part, columnApart);
            }
        }
        return;
    }
    // A view under an effect is painted whole, through its holder.
    const QRegion own =
        view.graphicsEffect() ? QRegion(areaOf(view, QPoint(0, 0), view.size())) : part.translated(-origin);
    // The column laid apart stays out of its holder's picture.
    const bool leaveOut = holder && columnApart && m_column && view.isAncestorOf(m_column);
    ++m_repaints;
    WidgetPaintInternals::render(view, layer, origin, own, leaveOut ? m_column.data() : nullptr);
}

bool StillLayerEffect::effectWithin(const QWidget& holder, const QRegion& area) const
{
    for (const QObject* child : holder.children()) {
        if (!child->isWidgetType()) {
            continue;
        }
        const auto* view = static_cast<const QWidget*>(child);
        if (!view->isHidden() && view->graphicsEffect()
            && area.intersects(areaOf(*view, view->mapTo(&m_content, QPoint(0, 0)), view->size()))) {
            return true;
        }
    }
    return false;
}

} // namespace vt
