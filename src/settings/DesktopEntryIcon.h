#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>

#include <optional>

namespace vt {

class Workspace;

// The icon an installed application's desktop entry names: an absolute image
// path, or a name in the icon theme. Nothing when the application is not
// installed or its entry names no icon that exists.
std::optional<QIcon> desktopEntryIcon(const QString& bundleIdentifier, const Workspace& workspace);
// The icon a desktop entry file names.
std::optional<QIcon> desktopEntryIcon(const QUrl& entry);

} // namespace vt
