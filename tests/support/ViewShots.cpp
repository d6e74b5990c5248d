/*
 * Helps view tests draw widgets into images, with a fixed font, and save those images when an
 * environment variable names a folder.
 */
#include "ViewShots.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPainter>
#include <QWidget>

namespace vt::test {

void saveViewShot(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("VT_VIEW_SHOTS");
    if (folder.isEmpty()) {
        return;
    }
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QImage renderView(QWidget& view, const QColor& backdrop)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(backdrop);
    QPainter painter(&image);
    // DrawChildren without DrawWindowBackground keeps the widget's own window background from
    // covering the backdrop.
    view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void useTestFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // Pixels rather than points, so the size does not follow the screen's dpi.
    font.setPixelSize(13);
    QApplication::setFont(font);
}

} // namespace vt::test
