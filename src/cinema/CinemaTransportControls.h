#pragma once

#include <QPointer>
#include <QSizeF>
#include <QWidget>

namespace vt {

class Accessibility;
class CinemaHost;
class FrameClock;
class TransportButton;

// The row of shuffle, previous, play/pause, next and repeat (shuffle and
// repeat only with the extras), regular or compact. Shuffle and repeat show
// their state by the glyph's opacity and are disabled where the player
// cannot do them; the whole row is disabled while a command is in flight.
// The regular row centres itself in the width it is given.
class CinemaTransportControls : public QWidget {
    Q_OBJECT
public:
    CinemaTransportControls(CinemaHost& host, bool compact, bool showsExtras, FrameClock* clock = nullptr,
                            Accessibility* accessibility = nullptr, QWidget* parent = nullptr);

    // The row's own size without scaling: 316 x 52 regular, 244 x 44 compact
    // with extras (148 x 44 without).
    static QSizeF idealSize(bool compact, bool showsExtras);

    bool compact() const { return m_compact; }
    bool showsExtras() const { return m_showsExtras; }
    void setCompact(bool compact);
    void setShowsExtras(bool shows);
    // A visual scale of the whole row about its centre.
    void setScale(double scale);
    double scale() const { return m_scale; }

    TransportButton* shuffleButton() const { return m_shuffle; }
    TransportButton* previousButton() const { return m_previous; }
    TransportButton* playPauseButton() const { return m_playPause; }
    TransportButton* nextButton() const { return m_next; }
    TransportButton* repeatButton() const { return m_repeat; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void applyMetrics();
    void place();

    QPointer<CinemaHost> m_host;
    bool m_compact;
    bool m_showsExtras;
    double m_scale = 1;
    TransportButton* m_shuffle;
    TransportButton* m_previous;
    TransportButton* m_playPause;
    TransportButton* m_next;
    TransportButton* m_repeat;
};

// The compact row scaled to an offered width, dropping shuffle and repeat
// when they no longer fit.
class ResponsiveHoverTransport : public QWidget {
    Q_OBJECT
public:
    struct Metrics {
        double scale = 1;
        bool extras = true;
        QSizeF frame;
    };
    static Metrics metrics(double width);

    ResponsiveHoverTransport(CinemaHost& host, double width, FrameClock* clock = nullptr,
                             Accessibility* accessibility = nullptr, QWidget* parent = nullptr);

    void setAvailableWidth(double width);
    CinemaTransportControls* row() const { return m_row; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    double m_width;
    CinemaTransportControls* m_row;
};

// Previous, play/pause and next as bare glyphs sized from a height.
class CompactCinemaTransport : public QWidget {
    Q_OBJECT
public:
    struct Metrics {
        double spacing;
        double glyphSize;
        QSizeF sideFrame;
        QSizeF centerFrame;
    };
    static Metrics metrics(double height);

    CompactCinemaTransport(CinemaHost& host, double height, FrameClock* clock = nullptr,
                           Accessibility* accessibility = nullptr, QWidget* parent = nullptr);

    TransportButton* previousButton() const { return m_previous; }
    TransportButton* playPauseButton() const { return m_playPause; }
    TransportButton* nextButton() const { return m_next; }
    QSize sizeHint() const override;

private:
    void refresh();

    QPointer<CinemaHost> m_host;
    double m_height;
    TransportButton* m_previous;
    TransportButton* m_playPause;
    TransportButton* m_next;
};

} // namespace vt
