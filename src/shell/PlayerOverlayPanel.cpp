#include "PlayerOverlayPanel.h"

#include "PlayerWindowGeometry.h"

#include "core/UserDefaults.h"
#include "model/PlayerModel.h"
#include "platform/FrameAlignedRepaints.h"
#include "platform/FrameClock.h"
#include "platform/WindowSystem.h"
#include "platform/X11GeometryGuard.h"
#include "platform/X11WindowStates.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QStringList>

#include <cmath>
#include <utility>

namespace vt {

namespace {

// The primary screen's area for windows; the scene's size without a screen.
QRectF primaryArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? QRectF(screen->availableGeometry()) : QRectF(QPointF(0, 0), PlayerOverlayPanel::sceneSize);
}

namespace G = PlayerWindowGeometry;

// Stays under this long after entering or leaving full screen, the resizes
// the window manager makes are its own, not the user's.
constexpr qint64 stateChangeSettleMs = 400;

// One edge or corner of the panel that resizes it when dragged. It draws
// nothing; the content shows through it.
class ResizeGrip final : public QWidget {
public:
    ResizeGrip(PlayerOverlayPanel* panel, int edges) : QWidget(panel), m_panel(panel), m_edges(edges)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        // Nothing to paint: the window's frames need not visit it.
        setUpdatesEnabled(false);
        const bool horizontal = edges & (G::left | G::right);
        const bool vertical = edges & (G::top | G::bottom);
        if (horizontal && vertical) {
            const bool falling = (edges & G::left) == ((edges & G::top) ? G::left : 0);
            setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        } else {
            setCursor(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        }
    }

    int edges() const { return m_edges; }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        m_panel->beginGripResize(m_edges, event->globalPosition(), event->modifiers().testFlag(Qt::AltModifier));
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton) {
            m_panel->gripResizeTo(event->globalPosition());
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_panel->endGripResize();
        }
    }

private:
    PlayerOverlayPanel* m_panel;
    int m_edges;
};

constexpr std::array<int, 8> gripEdges = {
    G::left,
    G::right,
    G::top,
    G::bottom,
    G::left | G::top,
    G::right | G::top,
    G::left | G::bottom,
    G::right | G::bottom,
};

} // namespace

PlayerOverlayPanel::PlayerOverlayPanel(PlayerModel& model, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_model(model), m_defaults(defaults), m_window(this),
      m_fullScreenKeys(this, m_window)
{
    setWindowTitle(QStringLiteral("Versetide"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Seldom the active window, since it takes no focus: the controls' help
    // texts show all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // Translucent only where a compositor can show what lies behind;
    // elsewhere the transparent pixels would be black.
    setAttribute(Qt::WA_TranslucentBackground, X11WindowStates::compositing());
    setMinimumSize(int(G::minimumSide), int(G::minimumSide));
    // Another client can send or make any size; the panel keeps to its screen.
    X11GeometryGuard::shared().guard(this);
    // The moving background repaints the whole window on every frame: other
    // changes ride along instead of flushing it again between frames.
    new FrameAlignedRepaints(this, FrameClock::application());
    m_window.setActivatesWhenKey(false);
    for (std::size_t i = 0; i < gripEdges.size(); ++i) {
        m_grips[i] = new ResizeGrip(this, gripEdges[i]);
    }
    m_managerQuiet.setSingleShot(true);
    m_managerQuiet.setInterval(managerResizeQuietMs);
    connect(&m_managerQuiet, &QTimer::timeout, this, [this] {
        if (m_managerResize) {
            m_managerResize = false;
            endLiveResize();
        }
    });
    m_restoreWait.setSingleShot(true);
    m_restoreWait.setInterval(int(stateChangeSettleMs));
    connect(&m_restoreWait, &QTimer::timeout, this, [this] {
        // The window manager kept the full-screen frame, or made another.
        const std::optional<QRect> frame = std::exchange(m_restoring, std::nullopt);
        if (frame && geometry() != *frame) {
            setFrame(QRectF(*frame));
        }
        restoredFrameSettled();
    });
    m_save.setSingleShot(true);
    m_save.setInterval(saveDelayMs);
    connect(&m_save, &QTimer::timeout, this, &PlayerOverlayPanel::saveFrame);
    connect(&m_window, &PlayerWindow::fullScreenChanged, this, &PlayerOverlayPanel::fullScreenChanged);
    placeGrips();
}

PlayerOverlayPanel::~PlayerOverlayPanel()
{
    if (m_model.window() == &m_window) {
        m_model.setWindow(nullptr);
    }
}

void PlayerOverlayPanel::setContent(QWidget* content)
{
    if (m_content) {
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        content->setGeometry(rect());
        content->show();
    }
    for (QWidget* grip : m_grips) {
        grip->raise();
    }
}

void PlayerOverlayPanel::adopt()
{
    if (m_adopted) {
        return;
    }
    m_adopted = true;
    m_model.setWindow(&m_window);
    const auto saved = parseFrame(m_defaults.string(QString::fromLatin1(autosaveName)).value_or(QString()));
    setFrame(saved.value_or(defaultFrame(primaryArea())));
    keepOnScreen(false);
    m_model.applyPin();
    m_model.showPlayer();
}

std::optional<QRectF> PlayerOverlayPanel::parseFrame(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4) {
        return std::nullopt;
    }
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(values[i])) {
            return std::nullopt;
        }
    }
    if (values[2] < G::minimumSide || values[3] < G::minimumSide) {
        return std::nullopt;
    }
    // No screen reaches past the largest widget Qt makes, and beyond it the
    // frame would not fit whole pixels.
    for (const double value : values) {
        if (std::abs(value) > QWIDGETSIZE_MAX) {
            return std::nullopt;
        }
    }
    return QRectF(values[0], values[1], values[2], values[3]);
}

QString PlayerOverlayPanel::frameText(const QRectF& frame)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(frame.x(), 0, 'g', 10)
        .arg(frame.y(), 0, 'g', 10)
        .arg(frame.width(), 0, 'g', 10)
        .arg(frame.height(), 0, 'g', 10);
}

QRectF PlayerOverlayPanel::defaultFrame(const QRectF& visible)
{
    const QPointF topLeft = visible.center() - QPointF(sceneSize.width() / 2, sceneSize.height() / 2);
    return {topLeft, defaultSize};
}

void PlayerOverlayPanel::saveFrame()
{
    m_save.stop();
    // The full-screen frame is the screen's, not the panel's.
    if (!m_adopted || m_window.isFullScreen() || m_restoring) {
        return;
    }
    QRectF frame(geometry());
    // Native Wayland never tells a client where its window is: the place
    // stays the one last known, and only the size is new.
    if (WindowSystem::nativeWayland()) {
        const QString key = QString::fromLatin1(autosaveName);
        const auto known = parseFrame(m_defaults.string(key).value_or(QString()));
        frame.moveTopLeft(known ? known->topLeft() : defaultFrame(primaryArea()).topLeft());
    }
    m_defaults.set(QString::fromLatin1(autosaveName), frameText(frame));
}

void PlayerOverlayPanel::scheduleSave()
{
    if (m_adopted && isVisible()) {
        m_save.start();
    }
}

void PlayerOverlayPanel::beginLiveResize(bool centered)
{
    if (!m_resizeStart) {
        m_resizeStart = QSizeF(size());
    }
    m_resizeCentered = centered;
    m_model.setIsResizingPlayer(true);
}

void PlayerOverlayPanel::endLiveResize()
{
    const QSizeF start = m_resizeStart.value_or(QSizeF(size()));
    const QRectF frame(geometry());
    QRectF result = frame;
    if (CinemaWindowSizing::usesFullArtwork(frame.size(), m_model) && !m_window.isFullScreen() && !m_resizeCentered) {
        result = G::squared(start, frame);
    }
    if (result != frame) {
        setFrame(result);
    }
    keepOnScreen(m_resizeCentered);
    m_model.setIsResizingPlayer(false);
    m_resizeStart.reset();
    m_resizeCentered = false;
}

void PlayerOverlayPanel::beginGripResize(int edges, QPointF globalPress, bool aboutCenter)
{
    if (m_window.isFullScreen()) {
        return;
    }
    m_gripEdges = edges;
    m_gripStartFrame = QRectF(geometry());
    m_gripPress = globalPress;
    m_gripCentered = aboutCenter;
    beginLiveResize(aboutCenter);
}

void PlayerOverlayPanel::gripResizeTo(QPointF globalPosition)
{
    if (!m_gripEdges) {
        return;
    }
    setFrame(G::resized(m_gripStartFrame, m_gripEdges, globalPosition - m_gripPress, m_gripCentered));
}

void PlayerOverlayPanel::endGripResize()
{
    if (!m_gripEdges) {
        return;
    }
    m_gripEdges = 0;
    endLiveResize();
}

QRectF PlayerOverlayPanel::visibleArea() const
{
    QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen) {
        screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    }
    return screen ? QRectF(screen->availableGeometry()) : QRectF();
}

void PlayerOverlayPanel::keepOnScreen(bool preservingCenter)
{
    const QRectF visible = visibleArea();
    if (m_window.isFullScreen() || visible.isEmpty()) {
        return;
    }
    const QRectF frame(geometry());
    const QRectF result = G::constrained(frame, visible, preservingCenter);
    if (result != frame) {
        setFrame(result);
    }
}

void PlayerOverlayPanel::setFrame(const QRectF& frame)
{
    QRect rounded = frame.toRect();
    rounded.setSize(X11GeometryGuard::bounded(*this, rounded));
    if (rounded.size() != size()) {
        m_expectedSize = rounded.size();
    }
    setGeometry(rounded);
}

void PlayerOverlayPanel::placeGrips()
{
    const int w = width();
    const int h = height();
    const int g = gripWidth;
    const int c = cornerGripWidth;
    for (QWidget* widget : m_grips) {
        auto* grip = static_cast<ResizeGrip*>(widget);
        const int edges = grip->edges();
        const bool horizontal = edges & (G::left | G::right);
        const bool vertical = edges & (G::top | G::bottom);
        if (horizontal && vertical) {
            grip->setGeometry((edges & G::left) ? 0 : w - c, (edges & G::top) ? 0 : h - c, c, c);
        } else if (horizontal) {
            grip->setGeometry((edges & G::left) ? 0 : w - g, c, g, h - 2 * c);
        } else {
            grip->setGeometry(c, (edges & G::top) ? 0 : h - g, w - 2 * c, g);
        }
        grip->setVisible(!m_window.isFullScreen());
    }
}

void PlayerOverlayPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_content) {
        m_content->setGeometry(rect());
    }
    placeGrips();
    scheduleSave();
    if (m_restoring && geometry() == *m_restoring) {
        restoredFrameSettled();
    }

    const bool own = m_expectedSize && *m_expectedSize == event->size();
    if (own) {
        m_expectedSize.reset();
    }
    const bool settling = m_sinceStateChange.isValid() && m_sinceStateChange.elapsed() < stateChangeSettleMs;
    if (own || m_gripEdges || !m_adopted || !isVisible() || m_window.isFullScreen() || settling
        || !event->oldSize().isValid()) {
        return;
    }
    // A resize the panel did not make: the window manager's. Its first
    // event begins the live resize, 200 ms without one end it.
    if (!m_managerResize && !isLiveResizing()) {
        m_managerResize = true;
        m_resizeStart = QSizeF(event->oldSize());
        beginLiveResize(false);
    }
    if (m_managerResize) {
        m_managerQuiet.start();
    }
}

void PlayerOverlayPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    scheduleSave();
    if (m_restoring && geometry() == *m_restoring) {
        restoredFrameSettled();
    }
}

void PlayerOverlayPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    saveFrame();
}

void PlayerOverlayPanel::fullScreenChanged()
{
    m_sinceStateChange.start();
    placeGrips();
    if (m_window.isFullScreen()) {
        m_restoreWait.stop();
        m_restoring.reset();
        m_model.setCinemaWindowZoomed(true);
        return;
    }
    m_model.setCinemaWindowZoomed(false);
    m_model.applyPin();
    // The frame is still the screen's while the window manager brings back
    // the one from before; most do so by themselves. Moving it now would
    // fight theirs (and end filling the work area): the frame moves only
    // if theirs has not come back by the time the state settles.
    const QRect before = m_window.frameBeforeFullScreen();
    m_restoring = before.isValid() ? std::optional<QRect>(before) : std::nullopt;
    if (m_restoring && geometry() == *m_restoring) {
        restoredFrameSettled();
    } else {
        m_restoreWait.start();
    }
}

void PlayerOverlayPanel::restoredFrameSettled()
{
    m_restoreWait.stop();
    m_restoring.reset();
    keepOnScreen(false);
    m_model.updateWindowVisibility();
}

} // namespace vt
