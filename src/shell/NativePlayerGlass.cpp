#include "NativePlayerGlass.h"

#include "PlayerContent.h"

#include "cinema/CinemaHost.h"
#include "platform/Accessibility.h"
#include "platform/AppearanceMenu.h"
#include "platform/X11WindowStates.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace vt {

NativePlayerGlass::NativePlayerGlass(VersetideCinemaView::Hosts hosts, double cornerRadius, CinemaActions::Hooks hooks,
                                     QWidget* parent, FrameClock* clock, Accessibility* accessibility)
    : QWidget(parent), m_host(hosts.cinema),
      m_accessibility(accessibility ? accessibility : &Accessibility::application()), m_hooks(std::move(hooks)),
      m_present([this](const QString& title) {
          QMessageBox* box = PlayerContent::makeAlert(title, {}, this);
          box->setAttribute(Qt::WA_DeleteOnClose, false);
          box->exec();
          delete box;
      }),
      m_presentMenu([](QMenu& menu, QPoint at) { menu.exec(at); })
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_content = new PlayerContent(hosts, true, m_hooks, this, clock, accessibility);
    // A disabled button swallows the right click; the menu comes anyway.
    for (QAbstractButton* button : m_content->findChildren<QAbstractButton*>()) {
        button->installEventFilter(this);
    }
    connect(&m_host, &CinemaHost::changed, this, &NativePlayerGlass::applySurface);
    connect(m_accessibility, &Accessibility::changed, this, &NativePlayerGlass::applySurface);
    setCornerRadius(cornerRadius);
}

bool NativePlayerGlass::hasGlass() const
{
    const WidgetBackground background = m_host.effectiveWidgetBackground();
    const bool glass = background == WidgetBackground::glass || background == WidgetBackground::dynamicGlass;
    return glass && !(m_accessibility && m_accessibility->reduceTransparency());
}

void NativePlayerGlass::setCornerRadius(double radius)
{
    if (radius == m_radius) {
        return;
    }
    m_radius = radius;
    ++m_cornerApplications;
    applyCorners();
    update();
}

void NativePlayerGlass::applyCorners()
{
    // Only the window the surface is shown in: a mask given to a widget
    // before it moves into its window would stay with it as a clip.
    QWidget* window = this->window();
    if (window == this || !isVisible()) {
        return;
    }
    QWindow* handle = window->windowHandle();
    if (!handle) {
        return;
    }
    // The shape is the native window's only: a widget's mask would also clip
    // every paint in the window to the rounded region, which sends each of
    // them down Qt's slow path.
    if (m_radius <= 0) {
        handle->setMask(QRegion());
        return;
    }
    handle->setMask(cornerShape(window->size(), m_radius, window->testAttribute(Qt::WA_TranslucentBackground)));
}

QRegion NativePlayerGlass::cornerShape(QSize size, double radius, bool translucent)
{
    const int w = size.width();
    const int h = size.height();
    radius = std::min(radius, std::min(w, h) / 2.0);
    const int side = int(std::ceil(radius));
    if (side <= 0) {
        return QRegion(0, 0, w, h);
    }
    QRegion shape(0, side, w, std::max(h - 2 * side, 0));
    for (int row = 0; row < side; ++row) {
        // How far the curve lies in from the side at this row: the row's edge
        // nearest the centre for any touch, its middle for the centre rule.
        const double dy = std::max(radius - (translucent ? row + 1 : row + 0.5), 0.0);
        const double curve = radius - std::sqrt(std::max(radius * radius - dy * dy, 0.0));
        const int inset = translucent ? int(std::floor(curve)) : int(std::ceil(curve - 0.5));
        const int width = w - 2 * inset;
        if (width <= 0) {
            continue;
        }
        shape += QRect(inset, row, width, 1);
        shape += QRect(inset, h - 1 - row, width, 1);
    }
    return shape;
}

void NativePlayerGlass::applySurface()
{
    // Most model changes leave the surface as it is; a repaint here would
    // repaint the whole window.
    const bool glass = hasGlass();
    QWindow* handle = window()->windowHandle();
    if (glass == m_glassShown && handle == m_blurWindow) {
        return;
    }
    m_glassShown = glass;
    m_blurWindow = handle;
    if (handle && window()->testAttribute(Qt::WA_TranslucentBackground)) {
        X11WindowStates::setBlurBehind(handle, glass);
    }
    update();
}

void NativePlayerGlass::paintEvent(QPaintEvent*)
{
    if (!hasGlass()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(path, QColor(0, 0, 0, qRound(glassTint * 255)));
}

void NativePlayerGlass::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_content->setGeometry(rect());
    applyCorners();
}

void NativePlayerGlass::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyCorners();
    applySurface();
}

void NativePlayerGlass::populateMenu(QMenu& menu)
{
    CinemaActions::Hooks hooks = m_hooks;
    hooks.unavailableLyrics = [this] { m_present(QString::fromLatin1(PlayerContent::noLyricsTitle)); };
    const auto openWindow = m_hooks.openWindow;
    hooks.settingsAction = [openWindow] {
        if (openWindow) {
            openWindow(QStringLiteral("settings"));
        }
    };
    m_content->populateMenu(menu, hooks);
}

bool NativePlayerGlass::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (button && !button->isEnabled() && event->type() == QEvent::ContextMenu) {
        contextMenuEvent(static_cast<QContextMenuEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void NativePlayerGlass::contextMenuEvent(QContextMenuEvent* event)
{
    AppearanceMenu menu(this, m_accessibility);
    populateMenu(menu);
    m_presentMenu(menu, event->globalPos());
}

} // namespace vt
