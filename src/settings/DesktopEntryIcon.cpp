#include "DesktopEntryIcon.h"

#include "platform/Workspace.h"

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
        return std::nullopt;
    }
    return icon;
}

} // namespace vt
