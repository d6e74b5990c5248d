#pragma once

#include "platform/AppearanceMenu.h"

namespace vt {

class PlayerMenuHost;

// The menu of the menu-bar (tray) item: the current song, Show Player, the
// transport, Settings… and Quit. It is brought up to date when it opens and
// whenever the host reports a change.
class PlayerMenu : public AppearanceMenu {
    Q_OBJECT
public:
    explicit PlayerMenu(PlayerMenuHost& host, QWidget* parent = nullptr);

    void rebuild();

private:
    void showPlayer();
    void openSettings();

    PlayerMenuHost& m_host;
    QAction* m_title;
    QAction* m_artist;
    QAction* m_songDivider;
    QAction* m_playPause;
    QAction* m_next;
    QAction* m_previous;
};

} // namespace vt
