#pragma once

#include "CompositedView.h"

#include "MediaControlButtonStyle.h"
#include "raster/CachedPicture.h"

#include <QAbstractButton>
#include <QSizeF>
#include <QString>

#include <memory>

namespace vt {

class Accessibility;
class FrameClock;
class FrameClockSubscription;

// One media control: a white symbol glyph in a fixed frame, with the media
// button feedback. A new glyph cross-fades in over the old one and a new
// label opacity eases in, both over 0.18 s (at once under Reduce Motion).
// Assistive technologies read its label, value and help text.
class TransportButton : public Composited<QAbstractButton> {
    Q_OBJECT
public:
    static constexpr double transitionDuration = 0.18;

    TransportButton(const QString& symbol, double pointSize, QSizeF frame, FrameClock* clock = nullptr,
                    Accessibility* accessibility = nullptr, QWidget* parent = nullptr);
    ~TransportButton() override;

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    double labelOpacity() const { return m_opacityTo; }
    void setLabelOpacity(double opacity);
    // Glyph size and frame, scaled by the row.
    void setMetrics(double pointSize, QSizeF frame);
    double pointSize() const { return m_pointSize; }
    QSizeF frame() const { return m_frame; }

    QString accessibleValue() const { return m_accessibleValue; }
    void setAccessibleValue(const QString& value) { m_accessibleValue = value; }

    QSize sizeHint() const override;
    const MediaControlButtonStyle& feedback() const { return *m_style; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Everything one picture of the button is painted from (with the size).
    struct Look {
        QString symbol;
        QString previousSymbol;
        double transition = 1;
        double opacity = 1;
        double pointSize = 0;
        MediaControlButtonStyle::Feedback feedback;

        friend bool operator==(const Look&, const Look&) = default;
    };

    double progress() const;
    void tick();
    void paintLook(QPainter& painter, const Look& look) const;

    FrameClock* m_clock;
    Accessibility* m_accessibility;
    std::unique_ptr<FrameClockSubscription> m_frames;
    MediaControlButtonStyle* m_style;
    QString m_symbol;
    QString m_previousSymbol;
    double m_pointSize;
    QSizeF m_frame;
    double m_opacityFrom = 1;
    double m_opacityTo = 1;
    double m_transitionStart = -1e9;
    QString m_accessibleValue;
    CachedPicture<Look> m_picture;
};

} // namespace vt
