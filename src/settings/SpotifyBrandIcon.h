#pragma once

#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <optional>

namespace vt {

class Workspace;

// The Spotify tile of the settings window: 60 x 60 points, a dark rounded
// gradient holding the installed Spotify's own icon, or the word "Spotify"
// when none is installed. No logo ships with the program.
class SpotifyBrandIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 60;

    explicit SpotifyBrandIcon(QWidget* parent = nullptr);

    // The installed Spotify's icon, looked up once per process off the main
    // thread: nothing until the lookup answers (SpotifyBrandLogo::changed).
    static const std::optional<QImage>& image();
    // Looks the icon up in `workspace` (tests; the first call of image()
    // does this with the system's).
    static QCoro::Task<std::optional<QImage>> lookUp(const Workspace& workspace);
    // Draws the tile into `rect` (60 x 60 or scaled) with `logo`.
    static void paintTile(QPainter& painter, const QRectF& rect, const std::optional<QImage>& logo);

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The process's one lookup of the installed Spotify's icon.
class SpotifyBrandLogo : public QObject {
    Q_OBJECT
public:
    static SpotifyBrandLogo& shared();
    // Starts the lookup on the first call.
    const std::optional<QImage>& image();

signals:
    void changed();

private:
    static QCoro::Task<void> lookUpOnce(SpotifyBrandLogo* logo);

    std::optional<QImage> m_image;
    bool m_started = false;
};

} // namespace vt
