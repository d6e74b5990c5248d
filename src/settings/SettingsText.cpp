#include "SettingsText.h"

#include "SettingsAppearance.h"

#include <QResizeEvent>

namespace vt::SettingsText {

namespace {

// A wrapping label that asks for the height its text needs at the width it
// has, rather than at the guess QLabel makes before it has one, so a card
// holds no blank lines under its notes.
class WrappingLabel : public QLabel {
public:
    QSize sizeHint() const override
    {
        const QSize hint = QLabel::sizeHint();
        if (width() <= 0) {
            return hint;
        }
        return {hint.width(), heightForWidth(width())};
    }

    QSize minimumSizeHint() const override
    {
        const QSize hint = QLabel::minimumSizeHint();
        if (width() <= 0) {
            return hint;
        }
        return {hint.width(), heightForWidth(width())};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        if (heightForWidth(width()) != height()) {
            updateGeometry();
        }
    }
};

} // namespace

QLabel* label(const QString& text, double pixelSize, QFont::Weight weight, bool wraps)
{
    auto* out = wraps ? new WrappingLabel : new QLabel;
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
