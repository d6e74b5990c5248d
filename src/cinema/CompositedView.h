#pragma once

class QEvent;
class QWidget;

namespace vt {

// The contract of the player's content: every widget under it is either a
// composited view or a holder of views (HACKING.md, "Composited views").
//
// A composited view paints only itself, and is painted into the content's
// kept layers (StillLayerEffect) and shown only from there. Its plain
// update(), and every repaint Qt asks of it by itself (pressed, enabled,
// restyled), marks its part of the layers: the layers catch its updates.
// A view becomes one by deriving from Composited<QWidget> (or the Qt widget
// it would derive from) instead of the widget itself.
class CompositedView {
public:
    // Whether `widget` is a composited view.
    static bool is(const QWidget& widget);
    // Declares that `widget` paints nothing of its own and only holds other
    // views, which the layers then paint one by one.
    static void declareHolder(QWidget& widget);
    static bool isHolder(const QWidget& widget);

protected:
    CompositedView() = default;
    virtual ~CompositedView() = default;
    // Takes a repaint asked of `view` to the layers that hold it; true when
    // `event` was one.
    static bool takeRepaint(QWidget& view, const QEvent& event);
};

// A composited view over the Qt widget `Base`.
template <class Base>
class Composited : public Base, public CompositedView {
public:
    using Base::Base;

protected:
    bool event(QEvent* event) override { return takeRepaint(*this, *event) || Base::event(event); }
};

} // namespace vt
