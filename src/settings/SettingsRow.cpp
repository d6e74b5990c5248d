/*
 * Lays out one settings row from left to right: title, optional information button, stretching
 * gap, control. The title reports its one-line width as its wish and a much smaller width as its
 * minimum, so the layout can squeeze it into wrapping.
 */
#include "SettingsRow.h"

#include "SettingsAppearance.h"
#include "SettingsInformation.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vt {

namespace {

// A title that asks for its whole line and wraps only when the row is short
// of room.
class RowTitle : public QLabel {
public:
    explicit RowTitle(const QString& text)
    {
        setTextFormat(Qt::PlainText);
        setText(text);
        setFont(SettingsAppearance::font(13));
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        const int width = metrics.horizontalAdvance(text()) + 2;
        return {width, heightForWidth(width)};
    }

    QSize minimumSizeHint() const override
    {
        // A title 200 wide may shrink to 80 and wrap; one whose hint is 52 keeps 52.
        const int width = std::min(sizeHint().width(), 80);
        return {width, heightForWidth(width)};
    }
};

} // namespace

SettingsRow::SettingsRow(const QString& title, const std::optional<QString>& detail, QWidget* control, QWidget* parent)
    : QWidget(parent), m_title(new RowTitle(title)), m_control(control)
{
    setMinimumHeight(34);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_title, 0, Qt::AlignVCenter);
    // Without a detail m_information stays null, and setDetail() then does nothing.
    if (detail) {
        m_information = new SettingsInformation(title, *detail);
        layout->addWidget(m_information, 0, Qt::AlignVCenter);
    }
    layout->addSpacerItem(new QSpacerItem(16, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    if (control) {
        // Fixed at its size hint, so spare width goes to the spacer; the control's vertical policy
        // is kept.
        control->setSizePolicy(QSizePolicy::Fixed, control->sizePolicy().verticalPolicy());
        layout->addWidget(control, 0, Qt::AlignVCenter);
    }
}

void SettingsRow::setDetail(const QString& detail)
{
    if (m_information) {
        m_information->setDetail(detail);
    }
}

} // namespace vt
