#pragma once

#include "CompositedView.h"

#include "raster/CachedPicture.h"

#include <QPointer>
#include <QWidget>

namespace vt {

class CinemaHost;

// The song's title over its artist, one line each: the title bold and white,
// the artist in a dimmer white. Lines too long for the width shrink down to
// the minimum scale, then end in an ellipsis.
class TrackMetaView : public Composited<QWidget> {
    Q_OBJECT
public:
    TrackMetaView(CinemaHost& host, bool centered, double titleSize, double artistSize, QWidget* parent = nullptr);

    void setCentered(bool centered);
    void setSizes(double titleSize, double artistSize);
    // 1 cuts at once; the artwork-only layout lets the text shrink to 0.65.
    void setMinimumScaleFactor(double factor);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The fonts and texts one paint uses at a width, for the layout and tests.
    struct Lines {
        QFont titleFont;
        QString title;
        QFont artistFont;
        QString artist;
    };
    Lines linesFor(double width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Everything one picture of the lines is painted from (with the size).
    struct Look {
        QString title;
        QString artist;
        bool centered = false;
        double titleSize = 0;
        double artistSize = 0;
        double minimumScale = 1;

        friend bool operator==(const Look&, const Look&) = default;
    };

    void refresh();
    void paintLines(QPainter& painter) const;

    QPointer<CinemaHost> m_host;
    bool m_centered = false;
    double m_titleSize = 17;
    double m_artistSize = 13;
    double m_minimumScale = 1;
    bool m_shownOnce = false;
    QString m_shownTitle;
    QString m_shownArtist;
    CachedPicture<Look> m_picture;
};

} // namespace vt
