#pragma once

#include "CompositedView.h"

#include "ArtworkView.h"

#include <QAbstractButton>
#include <QPointer>

namespace vt {

class CinemaHost;

// The artwork as a button that brings the playing application forward: the
// card of ArtworkView, or the whole frame filled. Disabled while no playing
// application is known.
class CinemaArtwork : public Composited<QAbstractButton> {
    Q_OBJECT
public:
    CinemaArtwork(CinemaHost& host, bool fullBleed, QWidget* parent = nullptr);

    bool fullBleed() const { return m_fullBleed; }
    void setFullBleed(bool fullBleed);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void refresh();
    void open();

    QPointer<CinemaHost> m_host;
    bool m_fullBleed = false;
    qint64 m_shownArtwork = -1;
    ScaledArtwork m_scaled;
};

} // namespace vt
