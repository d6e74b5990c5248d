#pragma once

#include "PlayerContent.h"
#include "PlayerFullScreenKeys.h"

#include "platform/PlayerWindow.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <array>
#include <optional>

namespace vt {

class PlayerModel;
class UserDefaults;

// The floating player panel: a frameless top-level window that never takes
// the focus when it shows, at least 220 x 220, kept above other windows and
// on every desktop by the model's pin. Its frame is saved as "x y w h" under
// the autosave name after moves and resizes and when it hides, and restored
// when the panel is adopted. It resizes live from its own 8-pixel edge grips
// and 16-pixel corner grips, which reach in over the rounded corner the
// window's shape cuts away (Alt at the press resizes about the centre); a
// resize by the window manager counts as one live resize until 200 ms pass
// without a resize event. A live resize that ends in the artwork-only state
// snaps the panel to a square with its top-left corner in place. F11 and
// Escape are its full-screen keys.
class PlayerOverlayPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* autosaveName = "VersetidePublicPlayer";
    static constexpr int gripWidth = 8;
    // A corner grip reaches a grip's width in from where the window's shape
    // cuts the rounded corner's diagonal (16 pixels at the 26-point radius).
    static constexpr int cornerGripWidth = gripWidth + int(PlayerContent::cornerRadius * (1 - 0.70710678) + 0.999);
    static constexpr int saveDelayMs = 300;
    static constexpr int managerResizeQuietMs = 200;
    static constexpr QSizeF defaultSize{640, 440};
    // The scene window whose top-left corner anchors the first frame.
    static constexpr QSizeF sceneSize{900, 620};

    PlayerOverlayPanel(PlayerModel& model, UserDefaults& defaults, QWidget* parent = nullptr);
    ~PlayerOverlayPanel() override;

    // The content fills the panel, under the grips.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    WidgetPlayerWindow& playerWindow() { return m_window; }

    // Hands the panel to the model once: restores the saved frame (else the
    // default one), keeps it on screen, applies the pin and shows it.
    void adopt();

    // "x y w h": four finite numbers, at least 220 wide and tall; anything
    // else is no frame.
    static std::optional<QRectF> parseFrame(const QString& text);
    static QString frameText(const QRectF& frame);
    // The frame of a first launch inside a screen's visible area.
    static QRectF defaultFrame(const QRectF& visible);
    void saveFrame();

    // Live resize, from the grips or the window manager.
    bool isLiveResizing() const { return m_resizeStart.has_value(); }
    bool resizeCentered() const { return m_resizeCentered; }
    void beginLiveResize(bool centered);
    void endLiveResize();

    // The grips' drag: edges of PlayerWindowGeometry::Edge.
    void beginGripResize(int edges, QPointF globalPress, bool aboutCenter);
    void gripResizeTo(QPointF globalPosition);
    void endGripResize();

    // Moves and shrinks the panel into its screen's visible area.
    void keepOnScreen(bool preservingCenter);
    QRectF visibleArea() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setFrame(const QRectF& frame);
    void placeGrips();
    void fullScreenChanged();
    void restoredFrameSettled();
    void scheduleSave();

    PlayerModel& m_model;
    UserDefaults& m_defaults;
    WidgetPlayerWindow m_window;
    PlayerFullScreenKeys m_fullScreenKeys;
    QPointer<QWidget> m_content;
    std::array<QWidget*, 8> m_grips{};
    bool m_adopted = false;

    std::optional<QSizeF> m_resizeStart;
    bool m_resizeCentered = false;
    // The grip drag under way.
    int m_gripEdges = 0;
    QRectF m_gripStartFrame;
    QPointF m_gripPress;
    bool m_gripCentered = false;
    // The window manager's resize: ended by quiet.
    bool m_managerResize = false;
    QTimer m_managerQuiet;
    // A size the panel set itself, whose resize event is not the user's.
    std::optional<QSize> m_expectedSize;
    QElapsedTimer m_sinceStateChange;
    // Leaving full screen: the frame to come back to, while the window
    // manager may still be bringing it back itself.
    std::optional<QRect> m_restoring;
    QTimer m_restoreWait;
    QTimer m_save;
};

} // namespace vt
