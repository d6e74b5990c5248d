#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vt {

class Workspace;

// Where theme names are looked up: the icon theme's search folders and the
// themes to try, in order. Read from Qt on the main thread.
struct IconThemeFolders {
    QStringList searchPaths;
    QStringList themes;
    QStringList fallbackPaths;

    static IconThemeFolders current();
};

// The picture an installed application's desktop entry names (an absolute
// image path, or a name in the icon theme), at most `pixels` square. Nothing
// when the application is not installed or its entry names no readable
// image. Only regular files of bounded size are read, on a worker; the
// caller resumes on its own thread.
QCoro::Task<std::optional<QImage>> desktopEntryIcon(QString bundleIdentifier, const Workspace& workspace, int pixels);
QCoro::Task<std::optional<QImage>> desktopEntryIcon(QUrl entry, int pixels);

// The same read, done on the calling thread.
std::optional<QImage> readDesktopEntryIcon(const QUrl& entry, int pixels, const IconThemeFolders& folders);

} // namespace vt
