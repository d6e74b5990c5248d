#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QRectF>
#include <QString>

namespace vt {

// A borderless button that is only a symbol in the secondary grey, dimmed
// while pressed: the clear and information buttons beside a row's text.
class SettingsGlyphButton : public QAbstractButton {
    Q_OBJECT
public:
    SettingsGlyphButton(const QString& symbol, int side, double glyph, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_glyph;
};

// The platform's push button in the settings font; never a default button.
class SettingsPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit SettingsPushButton(const QString& title, QWidget* parent = nullptr);
};

} // namespace vt
