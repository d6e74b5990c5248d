#include "SettingsText.h"

#include "SettingsAppearance.h"

namespace vt::SettingsText {

QLabel* label(const QString& text, double pixelSize, QFont::Weight weight, bool wraps)
{
    auto* out = new QLabel;
    out->setTextFormat(Qt::PlainText);
    out->setText(text);
    out->setFont(SettingsAppearance::font(pixelSize, weight));
    out->setWordWrap(wraps);
    if (wraps) {
        out->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }
    return out;
}

QLabel* note(const QString& text)
{
    QLabel* out = label(text, 12, QFont::Normal, true);
    makeSecondary(out);
    return out;
}

QString toolTip(const QString& text)
{
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

void makeSecondary(QLabel* label)
{
    label->setForegroundRole(QPalette::PlaceholderText);
}

} // namespace vt::SettingsText
