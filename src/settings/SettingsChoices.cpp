/*
 * Shows options as equal tiles and moves one drawn surface behind the chosen tile. A click runs
 * choose(), which records the value, starts the slide and then emits chosen(); showSelection()
 * takes a value from outside and places the surface at once. Both go through slideTo(), which sets
 * the checked tile and the target, and tick() then moves the surface on clock frames until it
 * arrives. Application icons are looked up asynchronously, and a tile draws its symbol until its
 * icon is there. A separate button with a plain rounded fill closes the code.
 */
#include "SettingsChoices.h"

#include "DesktopEntryIcon.h"
#include "SettingsLook.h"
#include "SpotifyBrandIcon.h"

#include "platform/FrameClock.h"
#include "platform/Workspace.h"
#include "raster/SymbolImage.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vt {

using SettingsAppearance::accent;
using SettingsAppearance::withOpacity;

namespace {

constexpr int trackPadding = 4;
constexpr int tileSpacing = 6;
constexpr int tileHeight = 72;
constexpr double surfaceRadius = 9;
// A 30-point icon, crisp on a high-density screen.
constexpr int iconPixels = 64;

} // namespace

// A tile draws its icon and title; the control draws the surface behind it.
class SettingsChoices::Tile : public QAbstractButton {
public:
    // The tile keeps only its index and reads its option from the owner when painting, so
    // m_options must be filled before tiles are made and must keep its order afterwards.
    Tile(SettingsChoices* owner, int index) : QAbstractButton(owner), m_owner(owner), m_index(index)
    {
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setText(owner->m_options[index].title);
        setAccessibleName(owner->m_options[index].title);
        setFixedHeight(tileHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // Measured in the semibold weight of the selected state, so selecting a tile never asks
        // for more width.
        return {QFontMetrics(SettingsAppearance::font(13, QFont::DemiBold)).horizontalAdvance(text()) + 20, tileHeight};
    }

protected:
    // The checked state stands for the selected trait; only the control sets it.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const SettingsLook& look = SettingsLook::of(this);
        const SettingsChoice& option = m_owner->m_options[m_index];
        const bool selected = isChecked();
        if (!isEnabled()) {
            painter.setOpacity(0.45);
        }
        const QFont titleFont = SettingsAppearance::font(13, selected ? QFont::DemiBold : QFont::Medium);
        const QFontMetricsF metrics(titleFont);
        const double contentHeight = 30 + 8 + metrics.height();
        const double top = (height() - contentHeight) / 2;
        const QRectF iconBox(width() / 2.0 - 15, top, 30, 30);
        const QColor textColor = look.color(SettingsAppearance::text());
        // The order decides what stands for the option: the Spotify tile wins, then an icon that
        // has been found, and the symbol covers both a pending and a failed lookup.
        if (option.spotifyIcon) {
            SpotifyBrandIcon::paintTile(painter, iconBox, SpotifyBrandIcon::image());
        } else if (const auto& icon = m_owner->m_icons.value(m_index); icon) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // Fits the icon into the box without distortion: a 64 by 32 image becomes 30 by 15 and
            // is centred vertically.
            const QSizeF fitted = QSizeF(icon->size()).scaled(iconBox.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(iconBox.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted), *icon);
        } else {
            SymbolImage::paint(painter, option.symbol, iconBox.adjusted(4, 4, -4, -4), textColor);
        }
        painter.setFont(titleFont);
        painter.setPen(textColor);
        const QString title = metrics.elidedText(option.title, Qt::ElideRight, width() - 8);
        painter.drawText(QRectF(4, top + 38, width() - 8, metrics.height()), Qt::AlignHCenter | Qt::AlignTop, title);
        if (hasFocus()) {
            painter.setPen(QPen(withOpacity(accent(), 0.6), 2));
            painter.setBrush(Qt::NoBrush);
            // The 2-point pen is centred on its path, so an inset of 1 keeps the whole focus ring
            // inside the tile.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), surfaceRadius, surfaceRadius);
        }
    }

private:
    SettingsChoices* m_owner;
    int m_index;
};

// Without a clock or workspace the shared ones are used. Both are kept as plain pointers and not
// owned, so whatever is passed in must outlive the control.
SettingsChoices::SettingsChoices(const QString& label, QList<SettingsChoice> options, QWidget* parent,
                                 FrameClock* clock, const Workspace* workspace)
    : QWidget(parent), m_options(std::move(options)), m_clock(clock ? clock : &FrameClock::application()),
      m_workspace(workspace ? workspace : &Workspace::system())
{
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(tileHeight + 2 * trackPadding);
    for (int i = 0; i < m_options.size(); ++i) {
        auto* tile = new Tile(this, i);
        connect(tile, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        m_tiles.append(tile);
    }
    // There must be one slot per option before the lookup starts, because refreshIcons() and
    // showIcon() write to m_icons by index.
    m_icons.resize(m_options.size());
    refreshIcons();
    if (std::any_of(m_options.cbegin(), m_options.cend(), [](const SettingsChoice& c) { return c.spotifyIcon; })) {
        connect(&SpotifyBrandLogo::shared(), &SpotifyBrandLogo::changed, this, qOverload<>(&QWidget::update));
    }
    m_subscription = m_clock->subscribe([this](double time) { tick(time); });
}

// Defined here because the header only declares FrameClockSubscription, and unique_ptr needs the
// full type to delete it.
SettingsChoices::~SettingsChoices() = default;

// Null for an index outside the row.
QAbstractButton* SettingsChoices::tile(int index) const
{
    return m_tiles.value(index);
}

// Raises the lookup number first, which makes answers still pending from an earlier round stale.
// Icons already found stay in place until their replacement arrives, so a refresh does not flash
// back to the symbols.
void SettingsChoices::refreshIcons()
{
    ++m_iconLookup;
    for (int i = 0; i < m_options.size(); ++i) {
        const SettingsChoice& option = m_options[i];
        if (option.appIcon && !option.spotifyIcon) {
            showIcon(QPointer(this), i, *option.appIcon, m_iconLookup);
        } else {
            m_icons[i].reset();
        }
    }
    update();
}

// The control may be destroyed while the lookup is suspended. It is therefore static and holds a
// QPointer instead of relying on this, and the identifier is passed by value so that the coroutine
// owns its copy.
QCoro::Task<void> SettingsChoices::showIcon(QPointer<SettingsChoices> choices, int index, QString bundleIdentifier,
                                            quint64 lookup)
{
    QCoro::Task<std::optional<QImage>> reading = desktopEntryIcon(bundleIdentifier, *choices->m_workspace, iconPixels);
    std::optional<QImage> icon = co_await std::move(reading);
    // The null test must come first, since the lookup number lives in the control. A stale answer
    // is dropped here and cannot overwrite a newer one.
    if (!choices || choices->m_iconLookup != lookup) {
        co_return;
    }
    // An empty result is stored as well, which puts the tile back to its symbol.
    choices->m_icons[index] = std::move(icon);
    choices->update();
}

QSize SettingsChoices::sizeHint() const
{
    // There is one gap fewer than there are tiles; the max keeps an empty row from counting a
    // negative gap.
    int width = 2 * trackPadding + tileSpacing * std::max<int>(0, int(m_tiles.size()) - 1);
    for (const Tile* tile : m_tiles) {
        width += tile->sizeHint().width();
    }
    return {width, tileHeight + 2 * trackPadding};
}

// Gives -1 for a value that no option has. slideTo() then unchecks the tiles and tileRect()
// returns an empty rectangle, so no surface is drawn.
int SettingsChoices::indexOf(const QVariant& value) const
{
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options[i].value == value) {
            return i;
        }
    }
    return -1;
}

QRectF SettingsChoices::tileRect(int index) const
{
    if (index < 0 || index >= m_tiles.size()) {
        return {};
    }
    return QRectF(m_tiles[index]->geometry());
}

void SettingsChoices::showSelection(const QVariant& value)
{
    // An unchanged value must not reach slideTo(): when the model answers a click with the same
    // value, placing the surface again would cut the running slide short.
    if (value == m_selection) {
        return;
    }
    m_selection = value;
    slideTo(indexOf(value), false);
}

void SettingsChoices::choose(int index)
{
    const QVariant value = m_options[index].value;
    if (value != m_selection) {
        m_selection = value;
        slideTo(index, !SettingsLook::of(this).reduceMotion());
    }
    // Emitted last, so a listener that calls showSelection() at once already meets the new
    // selection.
    emit chosen(value);
}

void SettingsChoices::slideTo(int index, bool animated)
{
    for (int i = 0; i < m_tiles.size(); ++i) {
        m_tiles[i]->setChecked(i == index);
    }
    m_target = tileRect(index);
    // An empty rectangle on either side means there is nothing to slide from or to, so the surface
    // is placed directly and any running slide ends.
    if (!animated || m_surface.isEmpty() || m_target.isEmpty()) {
        m_surface = m_target;
        m_sliding = false;
        m_subscription->setActive(false);
        update();
        return;
    }
    // Carry the current velocity into the new slide.
    double velocityX = 0;
    double velocityWidth = 0;
    if (m_sliding) {
        const double omega = 2 * std::numbers::pi / springResponse;
        const double t = m_clock->now() - m_startTime;
        const double decay = std::exp(-omega * t);
        const double d0x = m_from.x() - m_target.x();
        const double d0w = m_from.width() - m_target.width();
        velocityX = (m_startVelocityX - omega * (m_startVelocityX + omega * d0x) * t) * decay;
        velocityWidth = (m_startVelocityWidth - omega * (m_startVelocityWidth + omega * d0w) * t) * decay;
    }
    m_from = m_surface;
    m_startVelocityX = velocityX;
    m_startVelocityWidth = velocityWidth;
    m_startTime = m_clock->now();
    m_sliding = true;
    m_subscription->setActive(true);
    update();
}

bool SettingsChoices::isSliding() const
{
    return m_sliding;
}

// Evaluates the spring in closed form from the time since the start, so the path does not depend
// on the frame rate. The offset is (d0 + (v0 + omega * d0) * t) * exp(-omega * t), with omega = 2
// pi / 0.3, about 20.9. Starting at rest 100 points away, the surface still has about 38 points to
// go after 0.1 s.
void SettingsChoices::tick(double time)
{
    if (!m_sliding) {
        return;
    }
    const double omega = 2 * std::numbers::pi / springResponse;
    // A frame time may lie before the recorded start; clamping it keeps the exponential from
    // growing beyond 1.
    const double t = std::max(0.0, time - m_startTime);
    const double decay = std::exp(-omega * t);
    const double d0x = m_from.x() - m_target.x();
    const double d0w = m_from.width() - m_target.width();
    const double x = m_target.x() + (d0x + (m_startVelocityX + omega * d0x) * t) * decay;
    const double w = m_target.width() + (d0w + (m_startVelocityWidth + omega * d0w) * t) * decay;
    const QRectF previous = m_surface;
    m_surface = QRectF(x, m_target.y(), w, m_target.height());
    // The exponential never quite reaches zero, so within a quarter point on both values the
    // surface snaps to its target and the clock is released.
    if (std::abs(x - m_target.x()) < 0.25 && std::abs(w - m_target.width()) < 0.25) {
        m_surface = m_target;
        m_sliding = false;
        m_subscription->setActive(false);
    }
    // Repaints the old and the new place together, or a trail would remain. The margin of 4 takes
    // in the shadow, which lies one point lower, and the soft edges.
    update(previous.united(m_surface).toAlignedRect().adjusted(-4, -4, 4, 4));
}

void SettingsChoices::resizeEvent(QResizeEvent*)
{
    const int count = int(m_tiles.size());
    if (count == 0) {
        return;
    }
    const double available = width() - 2 * trackPadding - tileSpacing * (count - 1);
    const double each = available / count;
    for (int i = 0; i < count; ++i) {
        // Both edges are rounded from exact positions instead of adding up rounded widths, so no
        // error builds up. At width 400 with three tiles each is 126.67 wide: the tiles span 4 to
        // 131, 137 to 263 and 269 to 396, and the right padding is still 4.
        const int left = int(std::round(trackPadding + i * (each + tileSpacing)));
        const int right = int(std::round(trackPadding + i * (each + tileSpacing) + each));
        m_tiles[i]->setGeometry(left, trackPadding, right - left, tileHeight);
    }
    // The tiles have moved, so the target is read again; this also corrects a selection made
    // before the first layout. A surface at rest follows at once, while a sliding one is left to
    // tick().
    m_target = tileRect(indexOf(m_selection));
    if (!m_sliding) {
        m_surface = m_target;
    }
}

void SettingsChoices::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshIcons();
}

void SettingsChoices::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SettingsLook& look = SettingsLook::of(this);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(track, withOpacity(look.color(SettingsAppearance::selection()), 0.28));
    if (m_surface.isEmpty()) {
        return;
    }
    QPainterPath surface;
    surface.addRoundedRect(m_surface, surfaceRadius, surfaceRadius);
    QPainterPath edge;
    // Inset by half the pen width, so the rim stays within the surface's own shape.
    edge.addRoundedRect(m_surface.adjusted(0.25, 0.25, -0.25, -0.25), surfaceRadius - 0.25, surfaceRadius - 0.25);
    if (look.reduceTransparency()) {
        painter.fillPath(surface.translated(0, 1), QColor(0, 0, 0, 31));
        painter.fillPath(surface, look.color(SettingsAppearance::card()));
        painter.setPen(QPen(withOpacity(look.color(SettingsAppearance::outline()), 0.5), 0.5));
    } else {
        // Glass: a bright translucent pane with a light rim.
        painter.fillPath(surface.translated(0, 1), QColor(0, 0, 0, 20));
        painter.fillPath(surface, look.dark() ? QColor(255, 255, 255, 38) : QColor(255, 255, 255, 190));
        painter.setPen(QPen(look.dark() ? QColor(255, 255, 255, 60) : QColor(255, 255, 255, 230), 0.5));
    }
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);
}

SettingsActionButton::SettingsActionButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setFont(SettingsAppearance::font(14, QFont::DemiBold));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The fill depends on isDown(), so both changes ask for a repaint.
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

QSize SettingsActionButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Leaves 14 points on either side of the centred label and 12 above and below it.
    return {metrics.horizontalAdvance(text()) + 28, metrics.height() + 24};
}

void SettingsActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SettingsLook& look = SettingsLook::of(this);
    if (!isEnabled()) {
        painter.setOpacity(0.5);
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, look.color(isDown() ? SettingsAppearance::pressed() : SettingsAppearance::action()));
    painter.setPen(look.color(SettingsAppearance::text()));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace vt
