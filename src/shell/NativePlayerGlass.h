#pragma once

#include "cinema/CinemaActions.h"
#include "cinema/VersetideCinemaView.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QWindow;

namespace vt {

class PlayerContent;

// The player window's glass surface. The glass is the translucent window
// itself, dark: for the glass backgrounds it lays a black tint of 0.18 under
// the content and asks the compositor to blur what lies behind the window.
// Without a compositing manager nothing can show through: the content draws
// solid onyx. Either way the window's shape follows the rounded corners, so
// the corners are never black, a compositor's shadow and the pointer follow
// the curve, and a click in a corner reaches the window behind. It hosts the
// content without a context menu of its own and builds the actions menu anew
// on every right click.
class NativePlayerGlass : public QWidget {
    Q_OBJECT
public:
    static constexpr double glassTint = 0.18;

    NativePlayerGlass(VersetideCinemaView::Hosts hosts, double cornerRadius, CinemaActions::Hooks hooks,
                      QWidget* parent = nullptr, FrameClock* clock = nullptr, Accessibility* accessibility = nullptr);

    double cornerRadius() const { return m_radius; }
    // A new radius re-applies the corners; the same one does nothing.
    void setCornerRadius(double radius);
    // How often the corners were applied (tests).
    int cornerApplications() const { return m_cornerApplications; }
    // The window's shape for a size and corner radius. A translucent window
    // keeps every pixel its antialiased curve touches, since it clears what
    // lies outside itself; an opaque one only the pixels whose centre lies
    // inside, as the partly covered ones would show black.
    static QRegion cornerShape(QSize size, double radius, bool translucent);

    PlayerContent* content() const { return m_content; }
    // The surface carries the glass: a glass background with transparency.
    bool hasGlass() const;

    // The menu a right click shows now.
    void populateMenu(QMenu& menu);
    // Shows the menu at a point of the screen; tests look at it instead.
    void setMenuPresenter(std::function<void(QMenu& menu, QPoint globalPosition)> present)
    {
        m_presentMenu = std::move(present);
    }
    // Shows a modal alert; tests record it instead.
    void setAlertPresenter(std::function<void(const QString& title)> present) { m_present = std::move(present); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyCorners();
    void applySurface();

    CinemaHost& m_host;
    QPointer<Accessibility> m_accessibility;
    CinemaActions::Hooks m_hooks;
    PlayerContent* m_content;
    double m_radius = -1;
    std::optional<bool> m_glassShown;
    QPointer<QWindow> m_blurWindow;
    int m_cornerApplications = 0;
    std::function<void(const QString&)> m_present;
    std::function<void(QMenu&, QPoint)> m_presentMenu;
};

} // namespace vt
