/*
 * Builds the settings window's frame, a sidebar column beside a detail pane, and keeps its look in
 * step with the desktop. Changes to the stored glass choice or to Accessibility lead to
 * updateLook(), which works out one state and hands it to m_look. When m_look reports a change,
 * applyLook() sets blur and palette and repaints. paintBackdrop() then draws from that state
 * alone.
 */
#include "SettingsWindow.h"

#include "LiquidGlassSetting.h"

#include "platform/Accessibility.h"
#include "platform/X11WindowStates.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

namespace vt {

using namespace SettingsAppearance;

SettingsWindow::SettingsWindow(LiquidGlassSetting& liquidGlass, Accessibility* accessibility, QWidget* parent)
    : QWidget(parent, Qt::Window), m_liquidGlass(liquidGlass),
      m_accessibility(accessibility ? accessibility : &Accessibility::application()), m_look(this),
      m_sidebar(new QWidget), m_sidebarLayout(new QVBoxLayout(m_sidebar)), m_detail(new QWidget)
{
    setWindowTitle(windowTitleText);
    setObjectName(QStringLiteral("settings"));
    setMinimumSize(minimumWidth, minimumHeight);
    resize(defaultWidth, defaultHeight);
    // Translucent from the start, so the glass look can come and go without
    // a new window; the solid look paints every pixel opaque.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    SettingsLook::install(this, &m_look);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_sidebarLayout->setContentsMargins(12, 54, 12, 20);
    m_sidebarLayout->setSpacing(18);
    layout->addWidget(m_sidebar);
    layout->addWidget(m_detail, 1);
    // resize() above has already set width(), so the column is right before the first resize event
    // arrives.
    m_sidebar->setFixedWidth(int(sidebarWidth(width())));

    connect(&m_liquidGlass, &LiquidGlassSetting::changed, this, &SettingsWindow::updateLook);
    if (m_accessibility) {
        connect(m_accessibility, &Accessibility::changed, this, &SettingsWindow::updateLook);
    }
    connect(&m_look, &SettingsLook::changed, this, &SettingsWindow::applyLook);
    updateLook();
    // Called directly so that the palette is set even if updateLook() left the state as it was and
    // m_look reported no change.
    applyLook();
}

// Without an Accessibility object, or once it is destroyed and the QPointer is null, the state
// keeps its defaults and `blurs` is false, so the backdrop is solid.
void SettingsWindow::updateLook()
{
    SettingsLook::State state;
    if (m_accessibility) {
        state.dark = m_accessibility->darkAppearance();
        state.reduceMotion = m_accessibility->reduceMotion();
        state.reduceTransparency = m_accessibility->reduceTransparency();
    }
    // The only place where the stored choice meets Reduce Transparency and
    // the compositor's blur.
    const bool blurs = m_accessibility && m_accessibility->blursBehind();
    state.glass = m_liquidGlass.value() && !state.reduceTransparency && blurs;
    m_look.setState(state);
}

void SettingsWindow::applyLook()
{
    applyBlur();
    setPalette(m_look.palette());
    update();
    // findChildren() goes through all levels, so nested widgets that read the look while painting,
    // such as SettingsSwitch, are redrawn too.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->update();
    }
}

void SettingsWindow::paintBackdrop(QPainter& painter, const QRectF& rect, const SettingsLook::State& state)
{
    const double band = sidebarWidth(rect.width());
    const QRectF sidebarRect(rect.left(), rect.top(), band, rect.height());
    const QRectF detailRect(rect.left() + band, rect.top(), rect.width() - band, rect.height());
    const QColor canvasColor = canvas().resolve(state.dark);
    const QColor sidebarColor = SettingsAppearance::sidebar().resolve(state.dark);
    painter.save();
    // Source replaces the pixels together with their alpha, so nothing already in the window adds
    // to the translucent colour.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (state.glass) {
        // The material the desktop shows through, then the tints.
        painter.fillRect(rect, withOpacity(canvasColor, Opacity::material));
        // The tints have to blend; left in Source mode they would replace the material instead of
        // lying on it.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillRect(sidebarRect, withOpacity(sidebarColor, Opacity::sidebarGlass));
        painter.fillRect(detailRect, withOpacity(canvasColor, Opacity::canvasGlass));
    } else {
        painter.fillRect(rect, canvasColor);
        painter.fillRect(sidebarRect, sidebarColor);
    }
    painter.restore();
}

void SettingsWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBackdrop(painter, QRectF(rect()), m_look.state());
}

void SettingsWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Uses the same sidebarWidth() as paintBackdrop(), so the column stays on its painted band,
    // apart from the fraction that int() drops.
    m_sidebar->setFixedWidth(int(sidebarWidth(width())));
}

void SettingsWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The compositor may have come or gone while the window was away.
    updateLook();
    // The constructor's call came before there was a native window, and updateLook() may find
    // nothing changed, so the blur is requested here in any case.
    applyBlur();
}

void SettingsWindow::applyBlur()
{
    // A window not made yet is asked when it shows.
    if (QWindow* handle = windowHandle()) {
        X11WindowStates::setBlurBehind(handle, m_look.glass());
    }
}

} // namespace vt
