#include "DesktopEntryIcon.h"

#include "core/ExecutorCall.h"
#include "core/Logging.h"
#include "platform/Workspace.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

constexpr qint64 maxEntryBytes = 1024 * 1024;
constexpr qint64 maxImageBytes = 8 * 1024 * 1024;

// The icon reads, one at a time, off the main thread.
SerialExecutor& iconExecutor()
{
    static SerialExecutor executor;
    return executor;
}

// The contents of `path` when it is a regular file of at most `maxBytes`.
// Opened without blocking and checked on the open descriptor, so a FIFO or a
// device never stalls the read and a swapped file is not followed.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<QByteArray> out;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= maxBytes) {
        QByteArray bytes;
        bytes.reserve(qsizetype(status.st_size));
        char chunk[16 * 1024];
        bool whole = true;
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                whole = false;
            }
            if (got <= 0) {
                break;
            }
            // A file that grew past the bound since fstat is refused too.
            if (bytes.size() + got > maxBytes) {
                whole = false;
                break;
            }
            bytes.append(chunk, qsizetype(got));
        }
        if (whole) {
            out = std::move(bytes);
        }
    }
    ::close(fd);
    return out;
}

// The Icon key of the [Desktop Entry] group, unlocalised.
QString iconKey(const QString& path)
{
    const std::optional<QByteArray> contents = readRegularFile(path, maxEntryBytes);
    if (!contents) {
        return {};
    }
    bool inEntry = false;
    for (const QByteArray& raw : contents->split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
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

// The image in `path`, scaled down to fit `pixels` square (a scalable one
// is drawn at that size).
std::optional<QImage> readImage(const QString& path, int pixels)
{
    std::optional<QByteArray> bytes = readRegularFile(path, maxImageBytes);
    if (!bytes) {
        return std::nullopt;
    }
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize natural = reader.size();
    if (natural.isValid() && (reader.format() == "svg" || natural.width() > pixels || natural.height() > pixels)) {
        reader.setScaledSize(natural.scaled(pixels, pixels, Qt::KeepAspectRatio));
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        qCDebug(vtSettings) << "an application icon did not decode:" << reader.errorString();
        return std::nullopt;
    }
    return image;
}

// The pixel size a theme folder's name gives ("48x48", "48", "48x48@2"),
// or 0.
int folderPixels(const QString& folder)
{
    const QString size = folder.section(u'@', 0, 0).section(u'x', 0, 0);
    return size.toInt();
}

// `name` in one theme's folder (sizes over categories, or categories over
// sizes): the scalable picture where it can be drawn, else the largest
// bitmap.
QString bestInTheme(const QDir& theme, const QString& name)
{
    const bool drawsScalable = QImageReader::supportedImageFormats().contains("svg");
    int best = 0;
    QString found;
    QString scalable;
    for (const QString& outer : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir level(theme.filePath(outer));
        for (const QString& inner : level.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QDir folder(level.filePath(inner));
            const int pixels = std::max(folderPixels(outer), folderPixels(inner));
            const QString png = folder.filePath(name + QStringLiteral(".png"));
            if (pixels > best && QFileInfo(png).isFile()) {
                best = pixels;
                found = png;
            }
            const QString svg = folder.filePath(name + QStringLiteral(".svg"));
            if (scalable.isEmpty() && drawsScalable && QFileInfo(svg).isFile()) {
                scalable = svg;
            }
        }
    }
    return scalable.isEmpty() ? found : scalable;
}

// A theme name in the icon themes, the unthemed icon folders, and a
// flatpak's export (its own hicolor folder, which the session's themes know
// only when it lists the export among its data folders).
QString themeFile(const QString& entryPath, const QString& name, const IconThemeFolders& folders)
{
    for (const QString& theme : folders.themes) {
        for (const QString& base : folders.searchPaths) {
            const QDir folder(base + u'/' + theme);
            if (folder.exists()) {
                if (QString file = bestInTheme(folder, name); !file.isEmpty()) {
                    return file;
                }
            }
        }
    }
    for (const QString& base : folders.fallbackPaths) {
        for (const char* suffix : {".png", ".xpm"}) {
            const QString file = base + u'/' + name + QLatin1StringView(suffix);
            if (QFileInfo(file).isFile()) {
                return file;
            }
        }
    }
    const QString applications = QStringLiteral("/share/applications/");
    const qsizetype at = entryPath.lastIndexOf(applications);
    if (at < 0 || !entryPath.contains(QStringLiteral("/flatpak/exports/"))) {
        return {};
    }
    return bestInTheme(QDir(entryPath.left(at) + QStringLiteral("/share/icons/hicolor")), name);
}

} // namespace

IconThemeFolders IconThemeFolders::current()
{
    IconThemeFolders out;
    out.searchPaths = QIcon::themeSearchPaths();
    for (const QString& theme : {QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor")}) {
        if (!theme.isEmpty() && !out.themes.contains(theme)) {
            out.themes.append(theme);
        }
    }
    out.fallbackPaths = QIcon::fallbackSearchPaths();
    return out;
}

QCoro::Task<std::optional<QImage>> desktopEntryIcon(QString bundleIdentifier, const Workspace& workspace, int pixels)
{
    // The workspace is asked before the first suspension only.
    const std::optional<QUrl> entry = workspace.applicationURL(bundleIdentifier);
    if (!entry) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QImage>> reading = desktopEntryIcon(*entry, pixels);
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QImage>> desktopEntryIcon(QUrl entry, int pixels)
{
    auto job = [entry, pixels, folders = IconThemeFolders::current()] {
        return readDesktopEntryIcon(entry, pixels, folders);
    };
    co_return co_await callOn(iconExecutor(), job);
}

std::optional<QImage> readDesktopEntryIcon(const QUrl& entry, int pixels, const IconThemeFolders& folders)
{
    if (!entry.isLocalFile()) {
        return std::nullopt;
    }
    const QString name = iconKey(entry.toLocalFile());
    if (name.isEmpty()) {
        return std::nullopt;
    }
    if (QFileInfo(name).isAbsolute()) {
        return readImage(name, pixels);
    }
    // A theme name is a plain file name, never a path.
    if (name.contains(u'/')) {
        return std::nullopt;
    }
    const QString file = themeFile(entry.toLocalFile(), name, folders);
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return readImage(file, pixels);
}

} // namespace vt
