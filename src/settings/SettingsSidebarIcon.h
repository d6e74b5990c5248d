#pragma once

#include "SettingsPage.h"

#include <QWidget>

namespace vt {

// A page's icon tile: a rounded blue gradient square with the page's symbol
// in white; hidden from assistive technology (the title beside it names it).
class SettingsSidebarIcon : public QWidget {
    Q_OBJECT
public:
    SettingsSidebarIcon(SettingsPage page, double size, QWidget* parent = nullptr);

    static double cornerRadius(double size) { return 0.27 * size; }
    static double symbolSize(double size) { return 0.55 * size; }
    static void paintTile(QPainter& painter, const QRectF& rect, SettingsPage page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsPage m_page;
};

// An in-page heading: a divider, the title and a secondary subtitle.
class SettingsSectionHeading : public QWidget {
    Q_OBJECT
public:
    SettingsSectionHeading(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
};

} // namespace vt
