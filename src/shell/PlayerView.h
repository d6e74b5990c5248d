#pragma once

#include "cinema/CinemaActions.h"
#include "cinema/VersetideCinemaView.h"

#include <QWidget>

namespace vt {

class NativePlayerGlass;

// The player window's root: the glass surface hosting the content, with
// rounded corners of 26 points that turn square while the window is in
// full screen.
class PlayerView : public QWidget {
    Q_OBJECT
public:
    PlayerView(VersetideCinemaView::Hosts hosts, CinemaActions::Hooks hooks, QWidget* parent = nullptr,
               FrameClock* clock = nullptr, Accessibility* accessibility = nullptr);

    NativePlayerGlass* glass() const { return m_glass; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void evaluate();

    CinemaHost& m_host;
    NativePlayerGlass* m_glass;
};

} // namespace vt
