#pragma once

#include "SettingsLook.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace vt {

class Accessibility;
class LiquidGlassSetting;

// The settings window's chrome: its title, size limits, the palette in the
// desktop's light or dark look, and the backdrop behind everything. The glass
// look (the stored "settingsLiquidGlass" choice, unless transparency is
// reduced, which it also is without a compositor, or the compositor does not
// blur, since what lies behind would then be read through the settings) is
// the translucent window with the glass tints; otherwise the backdrop is
// opaque: the canvas grey with the sidebar's band.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString windowTitleText = QStringLiteral("Versetide Settings");
    static constexpr int minimumWidth = 720;
    static constexpr int minimumHeight = 480;
    static constexpr int defaultWidth = 900;
    static constexpr int defaultHeight = 720;

    explicit SettingsWindow(LiquidGlassSetting& liquidGlass, Accessibility* accessibility = nullptr,
                            QWidget* parent = nullptr);

    SettingsLook& look() { return m_look; }
    bool glass() const { return m_look.glass(); }

    // The sidebar's column (12 points at the sides, 54 at the top) and the
    // detail pane beside it.
    QVBoxLayout* sidebarLayout() const { return m_sidebarLayout; }
    QWidget* sidebar() const { return m_sidebar; }
    QWidget* detail() const { return m_detail; }

    // Paints the backdrop of a window `width` wide into `rect`: what the tests
    // probe, and what paintEvent draws.
    static void paintBackdrop(QPainter& painter, const QRectF& rect, const SettingsLook::State& state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateLook();
    void applyLook();
    void applyBlur();

    LiquidGlassSetting& m_liquidGlass;
    QPointer<Accessibility> m_accessibility;
    SettingsLook m_look;
    QWidget* m_sidebar;
    QVBoxLayout* m_sidebarLayout;
    QWidget* m_detail;
};

} // namespace vt
