#include "SettingsRow.h"

#include "SettingsInformation.h"
#include "SettingsText.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vt {

SettingsRow::SettingsRow(const QString& title, const std::optional<QString>& detail, QWidget* control, QWidget* parent)
    : QWidget(parent), m_title(SettingsText::label(title, 13, QFont::Normal, true)), m_control(control)
{
    setMinimumHeight(34);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_title, 0, Qt::AlignVCenter);
    if (detail) {
        m_information = new SettingsInformation(title, *detail);
        layout->addWidget(m_information, 0, Qt::AlignVCenter);
    }
    layout->addSpacerItem(new QSpacerItem(16, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    if (control) {
        control->setSizePolicy(QSizePolicy::Fixed, control->sizePolicy().verticalPolicy());
        layout->addWidget(control, 0, Qt::AlignVCenter);
    }
}

} // namespace vt
