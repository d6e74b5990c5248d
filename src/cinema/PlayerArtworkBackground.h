#pragma once

#include "artwork/WidgetBackground.h"
#include "raster/SoftImage.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace vt {

class Accessibility;
class AmbientGradientLayer;
class BackgroundHost;
class FrameClock;
class WarpBackgroundLayer;
class WarpPage;

// The background behind the player's content, by the user's style: the
// dimmed solid artwork colour; the animated artwork background (the warp
// with a cover, else the moving colour fields, over a still ambient layer
// and under a black dim veil); or the glass. Without a song every style but
// the solid one is plain electric blue. The layers are made on entering the
// dynamic style and stopped on leaving it; all of them are drawn in this one
// widget, at a quarter of its size, and scaled up once per frame.
class PlayerArtworkBackground : public QWidget {
    Q_OBJECT
public:
    using PageFactory = std::function<std::unique_ptr<WarpPage>()>;

    enum class Look { solid, brand, dynamic, glass };

    explicit PlayerArtworkBackground(BackgroundHost& host, QWidget* parent = nullptr, FrameClock* clock = nullptr,
                                     Accessibility* accessibility = nullptr);
    ~PlayerArtworkBackground() override;

    // Tests hand in a page of their own; null gives the native page.
    void setPageFactory(PageFactory factory) { m_pageFactory = std::move(factory); }

    // The saturation of the still ambient layer for a saturation setting.
    static double ambientSaturation(double saturation);
    // The dim veil's opacity for a dim setting.
    static double dimOpacity(double dim);

    Look look() const { return m_look; }
    // The layers in use (tests): none outside the dynamic style.
    AmbientGradientLayer* stillLayer() const { return m_still.get(); }
    AmbientGradientLayer* ambientForeground() const { return m_ambient.get(); }
    WarpBackgroundLayer* warpForeground() const { return m_warp.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void evaluate();
    void enterDynamic();
    void leaveDynamic();
    // Hands the frame to show, at the rendered size, to `draw`.
    void paintDynamic(const std::function<void(const QImage&)>& draw);

    BackgroundHost& m_host;
    QPointer<FrameClock> m_clock;
    QPointer<Accessibility> m_accessibility;
    PageFactory m_pageFactory;

    Look m_look = Look::solid;
    bool m_evaluated = false;
    QColor m_fill;
    double m_veil = 0;
    bool m_dynamicGlass = false;
    QColor m_tint;

    std::unique_ptr<AmbientGradientLayer> m_still;
    std::unique_ptr<AmbientGradientLayer> m_ambient;
    std::unique_ptr<WarpBackgroundLayer> m_warp;
    SoftImage m_scaler;
};

} // namespace vt
