#include "DesktopEntryIcon.h"

#include "platform/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vt {

namespace {

// The Icon key of the [Desktop Entry] group, unlocalised.
QString iconKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 1024 * 1024) {
        return {};
    }
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == QLatin1StringView("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QLatin1StringView("Icon="))) {
            return line.mid(5).trimmed();
        }
    }
    return {};
}

// A flatpak's icon sits in its export's own hicolor folder, which the icon
// theme knows only when the session lists the export among its data folders:
// the largest bitmap there, or the scalable one.
std::optional<QIcon> exportedIcon(const QString& entryPath, const QString& name)
{
    const QString applications = QStringLiteral("/share/applications/");
    const qsizetype at = entryPath.lastIndexOf(applications);
    if (at < 0 || !entryPath.contains(QStringLiteral("/flatpak/exports/"))) {
        return std::nullopt;
    }
    const QDir hicolor(entryPath.left(at) + QStringLiteral("/share/icons/hicolor"));
    const QString scalable = hicolor.filePath(QStringLiteral("scalable/apps/") + name + QStringLiteral(".svg"));
    if (QFileInfo(scalable).isFile()) {
        return QIcon(scalable);
    }
    int best = 0;
    QString found;
    for (const QString& size : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const int pixels = size.section(u'x', 0, 0).toInt();
        const QString file = hicolor.filePath(size + QStringLiteral("/apps/") + name + QStringLiteral(".png"));
        if (pixels > best && QFileInfo(file).isFile()) {
            best = pixels;
            found = file;
        }
    }
    if (found.isEmpty()) {
        return std::nullopt;
    }
    return QIcon(found);
}

} // namespace

std::optional<QIcon> desktopEntryIcon(const QString& bundleIdentifier, const Workspace& workspace)
{
    const std::optional<QUrl> entry = workspace.applicationURL(bundleIdentifier);
    if (!entry) {
        return std::nullopt;
    }
    return desktopEntryIcon(*entry);
}

std::optional<QIcon> desktopEntryIcon(const QUrl& entry)
{
    if (!entry.isLocalFile()) {
        return std::nullopt;
    }
    const QString name = iconKey(entry.toLocalFile());
    if (name.isEmpty()) {
        return std::nullopt;
    }
    if (QFileInfo(name).isAbsolute()) {
        QIcon icon(name);
        if (QFileInfo(name).isFile() && !icon.isNull()) {
            return icon;
        }
        return std::nullopt;
    }
    // A theme name is a plain file name, never a path.
    if (name.contains(u'/')) {
        return std::nullopt;
    }
    const QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull()) {
        return exportedIcon(entry.toLocalFile(), name);
    }
    return icon;
}

} // namespace vt
