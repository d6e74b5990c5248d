#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vt {

class SettingsLook;

// The card look every group and introduction wears: 16 points of padding, a
// rounded card fill and a hairline outline, translucent under glass.
class SettingsCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 16;
    static constexpr double cornerRadius = 12;

    explicit SettingsCard(QWidget* parent = nullptr);

    // The card's column of content, 8 points apart.
    QVBoxLayout* contentLayout() const { return m_layout; }

    static void paintSurface(QPainter& painter, const QRectF& rect, const SettingsLook& look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_layout;
};

// A titled group: the title above a card holding the group's rows.
class SettingsGroup : public QWidget {
    Q_OBJECT
public:
    explicit SettingsGroup(const QString& title, QWidget* parent = nullptr);

    void addWidget(QWidget* widget);
    SettingsCard* card() const { return m_card; }
    QString title() const;

private:
    QLabel* m_title;
    SettingsCard* m_card;
};

} // namespace vt
