#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

namespace vt {

class FrameClock;
class FrameClockSubscription;
class Workspace;

// One tile of a segmented choice: the value it chooses (unique within its
// control), its title, and what stands for it: the Spotify tile, an installed
// application's icon, or else the symbol.
struct SettingsChoice {
    QVariant value;
    QString title;
    QString symbol;
    std::optional<QString> appIcon;
    bool spotifyIcon = false;
};

// A row of equal tiles on a tinted track; the chosen tile stands on a raised
// surface that slides to a newly chosen tile (at once under Reduce Motion).
// Every click reports its value through chosen(), also on the selected tile;
// showSelection() places the surface for a value from the model silently.
class SettingsChoices : public QWidget {
    Q_OBJECT
public:
    // The spring of the slide: response 0.3 s, critically damped.
    static constexpr double springResponse = 0.3;

    SettingsChoices(const QString& label, QList<SettingsChoice> options, QWidget* parent = nullptr,
                    FrameClock* clock = nullptr, const Workspace* workspace = nullptr);
    ~SettingsChoices() override;

    const QList<SettingsChoice>& options() const { return m_options; }
    const QVariant& selection() const { return m_selection; }
    void showSelection(const QVariant& value);
    QAbstractButton* tile(int index) const;
    // The selection surface's rectangle as drawn now (empty when no tile is
    // selected) and where it is heading.
    QRectF surfaceRect() const { return m_surface; }
    bool isSliding() const;
    // Looks the options' application icons up again.
    void refreshIcons();

    QSize sizeHint() const override;

signals:
    void chosen(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Tile;

    int indexOf(const QVariant& value) const;
    QRectF tileRect(int index) const;
    void choose(int index);
    void slideTo(int index, bool animated);
    void tick(double time);
    static QCoro::Task<void> showIcon(QPointer<SettingsChoices> choices, int index, QString bundleIdentifier,
                                      quint64 lookup);

    QList<SettingsChoice> m_options;
    QList<Tile*> m_tiles;
    QList<std::optional<QImage>> m_icons;
    // Only the newest lookup shows its icons.
    quint64 m_iconLookup = 0;
    QVariant m_selection;
    FrameClock* m_clock;
    const Workspace* m_workspace;
    std::unique_ptr<FrameClockSubscription> m_subscription;

    // The surface's x and width follow the spring from where they were.
    QRectF m_surface;
    QRectF m_from;
    QRectF m_target;
    double m_startTime = 0;
    double m_startVelocityX = 0;
    double m_startVelocityWidth = 0;
    bool m_sliding = false;
};

// The prominent action button: semibold 14-point label on a rounded action
// fill that turns to the pressed grey while held.
class SettingsActionButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsActionButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vt
