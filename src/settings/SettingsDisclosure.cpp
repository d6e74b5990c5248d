/*
 * Shows or hides a content widget below a clickable header. The header's checked state is the only
 * record of being open: clicks and setExpanded() both change it, and its toggled signal sets the
 * content's visibility. A helper builds the common case of a single note as content.
 */
#include "SettingsDisclosure.h"

#include "SettingsAppearance.h"
#include "SettingsLook.h"
#include "SettingsText.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vt {

namespace {

// The header: a chevron that points right when closed and down when open,
// then the title.
class DisclosureHeader : public QAbstractButton {
public:
    explicit DisclosureHeader(const QString& title)
    {
        setText(title);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setFont(SettingsAppearance::font(13));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The title starts at 20, after the chevron, which leaves 4 points free on its right.
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 24, 28}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const SettingsLook& look = SettingsLook::of(this);
        if (isDown()) {
            painter.setOpacity(0.65);
        }
        const QColor color = look.color(SettingsAppearance::text());
        QPainterPath chevron;
        // The chevron is drawn around c, with y growing downwards. At height 28 c is (7, 14):
        // closed, the tip is at (8.8, 14) and points right; open, it is at (7, 15.8) and points
        // down.
        const QPointF c(7, height() / 2.0);
        if (isChecked()) {
            chevron.moveTo(c + QPointF(-3.5, -1.8));
            chevron.lineTo(c + QPointF(0, 1.8));
            chevron.lineTo(c + QPointF(3.5, -1.8));
        } else {
            chevron.moveTo(c + QPointF(-1.8, -3.5));
            chevron.lineTo(c + QPointF(1.8, 0));
            chevron.lineTo(c + QPointF(-1.8, 3.5));
        }
        QPen pen(SettingsAppearance::withOpacity(color, 0.7), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPath(chevron);
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(QRectF(20, 0, width() - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

} // namespace

// The content must not be null. Adding it to the layout makes it a child of this section, which
// then owns it.
SettingsDisclosure::SettingsDisclosure(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), m_header(new DisclosureHeader(title)), m_content(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_content);
    // Hidden explicitly to match the unchecked header; a widget hidden this way also stays hidden
    // when its parent is shown.
    m_content->setVisible(false);
    m_header->setAccessibleName(title);
    connect(m_header, &QAbstractButton::toggled, m_content, &QWidget::setVisible);
}

bool SettingsDisclosure::isExpanded() const
{
    return m_header->isChecked();
}

void SettingsDisclosure::setExpanded(bool expanded)
{
    // Setting the state it already has emits no toggled signal, so the content is left alone.
    m_header->setChecked(expanded);
}

SettingsDisclosure* SettingsDisclosure::withNote(const QString& title, const QString& note, int padding)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, padding, 0, 0);
    layout->addWidget(SettingsText::note(note));
    // Returned without a parent, so the caller must put it into a layout or give it one, or else
    // delete it.
    return new SettingsDisclosure(title, content);
}

} // namespace vt
