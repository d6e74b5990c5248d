#pragma once

#include "artwork/WidgetBackground.h"

#include <QAbstractButton>
#include <QList>
#include <QSizeF>
#include <QWidget>

class QPainter;

namespace vt {

// A miniature of the floating player on a desktop, drawn from fixed shapes,
// whose panel imitates one background style. Never uses the real artwork.
namespace SettingsBackgroundIllustration {

void paint(QPainter& painter, const QSizeF& size, WidgetBackground style);
QString title(WidgetBackground style);

} // namespace SettingsBackgroundIllustration

// The four background styles as one row of drawn previews. Every click
// reports its style through chosen(), also on the selected tile.
class SettingsBackgroundChoices : public QWidget {
    Q_OBJECT
public:
    static constexpr int previewHeight = 82;

    explicit SettingsBackgroundChoices(QWidget* parent = nullptr);

    void showSelection(WidgetBackground style);
    WidgetBackground selection() const { return m_selection; }
    QAbstractButton* tile(WidgetBackground style) const;

signals:
    void chosen(WidgetBackground style);

private:
    class Tile;

    QList<Tile*> m_tiles;
    WidgetBackground m_selection = WidgetBackground::standard;
};

} // namespace vt
