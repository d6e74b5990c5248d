#pragma once

#include "cinema/CinemaActions.h"
#include "cinema/VersetideCinemaView.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QMessageBox;
class QPushButton;

namespace vt {

class PlayerArtworkBackground;
class PlayerFrame;

// The player window's content: the cinema view while a song is reported,
// otherwise an empty state that names the program, shows the model's status
// sentence and offers to refresh (or to turn the player integration on). Its
// corners are rounded (radius 26, square in full screen) and outlined; it
// shows the playback alert while a command's failure is unacknowledged, and
// the no-lyrics alert when the actions menu asks for it. Unless its host
// shows a menu of its own, a right click opens the actions menu.
class PlayerContent : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 26;
    static constexpr const char* noLyricsTitle = "This song has no available lyrics";
    static constexpr const char* playbackErrorTitle = "Playback control unavailable";

    PlayerContent(VersetideCinemaView::Hosts hosts, bool nativeContextMenu, CinemaActions::Hooks hooks,
                  QWidget* parent = nullptr, FrameClock* clock = nullptr, Accessibility* accessibility = nullptr);
    ~PlayerContent() override;

    // The corner radius now: 0 while the window is in full screen.
    double radius() const;

    VersetideCinemaView* cinemaView() const { return m_cinema; }
    QWidget* emptyState() const { return m_empty; }
    QLabel* statusLabel() const { return m_status; }
    QPushButton* emptyStateButton() const { return m_button; }
    // The alerts while shown; none otherwise.
    QMessageBox* playbackAlert() const;
    QMessageBox* noLyricsAlert() const;

    // Presents "This song has no available lyrics" (once per call).
    void showNoLyricsMessage();
    // The actions menu this content offers for its model.
    void populateMenu(QMenu& menu, const CinemaActions::Hooks& hooks);

    // A message box with plain-text labels and one "OK" button.
    static QMessageBox* makeAlert(const QString& title, const QString& message, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void evaluate();
    void updatePlaybackAlert();

    CinemaHost& m_host;
    QPointer<Accessibility> m_accessibility;
    bool m_nativeContextMenu;
    CinemaActions::Hooks m_hooks;
    VersetideCinemaView* m_cinema;
    QWidget* m_empty;
    PlayerArtworkBackground* m_emptyBackground;
    QLabel* m_status;
    QPushButton* m_button;
    PlayerFrame* m_frame;
    double m_paintedRadius = -1;
    QPointer<QMessageBox> m_playbackAlert;
    QPointer<QMessageBox> m_noLyricsAlert;
};

} // namespace vt
