/*
 * Draws the settings switch and the hairline divider by hand, asking SettingsLook for the colours
 * at each paint. SettingsToggle puts one switch into a SettingsRow and passes its clicked() on as
 * toggledByUser(). Values from the model go the other way, through showValue(), which reports
 * nothing.
 */
#include "SettingsSwitch.h"

#include "SettingsLook.h"
#include "SettingsRow.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vt {

using namespace SettingsAppearance;

SettingsSwitch::SettingsSwitch(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFixedSize(sizeHint());
    // Tab reaches the switch but a mouse click does not focus it, so clicking does not bring up
    // the ring drawn in paintEvent().
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
}

void SettingsSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SettingsLook& look = SettingsLook::of(this);
    if (!isEnabled()) {
        painter.setOpacity(0.45);
    }
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    const QColor off = look.dark() ? QColor(255, 255, 255, 56) : QColor(0, 0, 0, 38);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? accent() : off);
    painter.drawRoundedRect(track, radius, radius);
    if (isDown()) {
        painter.setBrush(QColor(0, 0, 0, 30));
        painter.drawRoundedRect(track, radius, radius);
    }
    // The 38 x 22 widget gives a 36 x 20 track and a knob of 16, whose left edge is at 3 when off
    // and 19 when on.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    // The shadow goes first, half a unit lower, so the knob covers all but its lower rim.
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(QRectF(x, track.top() + 2.5, knob, knob));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withOpacity(accent(), 0.5), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }
}

// The row is built from m_switch, so m_switch must stay declared before m_row.
SettingsToggle::SettingsToggle(const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent), m_switch(new SettingsSwitch(title)), m_row(new SettingsRow(title, detail, m_switch))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
    connect(m_switch, &QAbstractButton::clicked, this, &SettingsToggle::toggledByUser);
}

void SettingsToggle::showValue(bool on)
{
    // setChecked() would otherwise emit toggled() to anyone connected through switchControl().
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(on);
}

SettingsDivider::SettingsDivider(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, width(), 0.5), SettingsLook::of(this).color(divider()));
}

} // namespace vt
