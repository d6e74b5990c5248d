#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class QEvent;
class QPaintDevice;
class QRegion;

namespace vt {

// What the content's kept layers rely on in how Qt 6 paints widgets, past
// its documented promises, in one place. WidgetPaintInternalsTest checks
// each of them and fails when a Qt release changes one.
//
// - A widget with a QGraphicsEffect is painted on screen only through the
//   effect's draw(): an effect that never draws its source stops every
//   paint event to the widgets under it.
// - update() on a widget marked as painting (WA_WState_InPaintEvent) does
//   not mark the window: Qt posts the widget an UpdateLater event, which it
//   would turn into the update once the paint is over. A widget kept marked
//   so has every update, its own and those Qt asks of it, come to it as an
//   event. Painting such a widget makes Qt warn of a recursive repaint and
//   clear the mark, so it is lifted while Qt paints it. repaint() is not
//   caught: it paints at once, from the layers as they stand.
// - render() of a region puts the region's top left corner, not the
//   widget's, at the offset it is given.
// - render() of a widget under an effect of its own paints nothing of it:
//   Qt draws the effect's picture of a widget only while it is not
//   rendering that widget itself. A view under an effect is rendered
//   through the widget that holds it.
// - render() leaves out a child whose updates are off (WA_UpdatesDisabled);
//   the attribute set and cleared alone, unlike setUpdatesEnabled(), asks
//   for no repaint.
class WidgetPaintInternals {
public:
    // Whether `widget`'s updates come to it as an event, and turning that
    // on or off.
    static void catchUpdates(QWidget& widget, bool catching);
    static bool catchesUpdates(const QWidget& widget);
    // Whether `event` is a caught update (all of its widget: the event's
    // region is Qt's own).
    static bool isCaughtUpdate(const QEvent& event);

    // Renders `area` of `view` (its own coordinates) and the widgets under
    // it onto `target`, with the view's origin at `origin`, leaving out
    // `leftOut` (a widget under the view) when given.
    static void render(QWidget& view, QPaintDevice& target, QPoint origin, const QRegion& area,
                       QWidget* leftOut = nullptr);

    // While it lives, Qt may paint the widgets under `root` (and it) itself:
    // the caught ones are let go, and caught again after.
    class Painting {
    public:
        explicit Painting(QWidget& root);
        ~Painting();
        Painting(const Painting&) = delete;
        Painting& operator=(const Painting&) = delete;

    private:
        std::vector<QPointer<QWidget>> m_caught;
    };
};

} // namespace vt
