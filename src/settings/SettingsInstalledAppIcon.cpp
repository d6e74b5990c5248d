/*
 * Chooses one picture for a named music service and paints it. refresh() tries a store icon first,
 * then an application's desktop entry, then settles for a symbol; the store icon and the symbol
 * are set at once, while an entry's icon is read in a coroutine that answers later. The result
 * lands in m_picture and m_image, which paintEvent() reads. m_lookup ties a late answer to the
 * refresh that asked for it, and the store icon folder is one value shared by all instances.
 */
#include "SettingsInstalledAppIcon.h"

#include "DesktopEntryIcon.h"
#include "SettingsAppIconNormalization.h"
#include "SettingsAppearance.h"

#include "core/PlatformWording.h"
#include "platform/PlayerIdentity.h"
#include "platform/Workspace.h"
#include "playback/KasetBridge.h"
#include "raster/SymbolImage.h"

#include <QAccessible>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace vt {

namespace {

// Large enough for a crisp 36-point tile on a high-density screen.
constexpr int iconPixels = 128;

// Returns a reference to the single stored folder, so assigning through it changes where later
// lookups read. Widgets already showing a store icon keep it until their next refresh().
QString& storeFolder()
{
    static QString folder = QStringLiteral(":/IntegrationIcons");
    return folder;
}

} // namespace

// A null `workspace` selects the system one. The pointer is kept without ownership and used again
// on each refresh(), so a workspace passed in must outlive the widget.
SettingsInstalledAppIcon::SettingsInstalledAppIcon(const QString& name, const QString& fallback,
                                                   const Workspace* workspace, QWidget* parent)
    : QWidget(parent), m_name(name), m_fallback(fallback), m_workspace(workspace ? workspace : &Workspace::system())
{
    setFixedSize(side, side);
    setAccessibleName(QString());
    refresh();
}

// Names are compared exactly, case included: "spotify" finds nothing.
std::optional<QString> SettingsInstalledAppIcon::bundleIdentifier(const QString& name)
{
    if (name == QLatin1String("Apple Music")) {
        return PlayerIdentity::music;
    }
    if (name == QLatin1String("Spotify")) {
        return PlayerIdentity::spotify;
    }
    if (name == QLatin1String("Spotifast")) {
        return PlayerIdentity::spotifastApplication;
    }
    if (name == QLatin1String("Kaset")) {
        const QString kaset = KasetBridge::configuredBundleIdentifier();
        // An empty configured identifier counts as none, so applicationURL() goes straight on to
        // the search by entry name.
        return kaset.isEmpty() ? std::nullopt : std::optional<QString>(kaset);
    }
    return std::nullopt;
}

QString SettingsInstalledAppIcon::storeIconFolder()
{
    return storeFolder();
}

void SettingsInstalledAppIcon::setStoreIconFolder(const QString& folder)
{
    storeFolder() = folder;
}

// Maps the display name to a file name without spaces: "YouTube Music" reads YouTubeMusic.jpg in
// the store folder. An unlisted name, an absent file and an image that does not decode all give
// nothing, which sends refresh() on to the desktop entry.
std::optional<QImage> SettingsInstalledAppIcon::suppliedAppStoreIcon(const QString& name)
{
    QString file;
    if (name == QLatin1String("YouTube Music")) {
        file = QStringLiteral("YouTubeMusic");
    } else if (name == QLatin1String("Amazon Music")) {
        file = QStringLiteral("AmazonMusic");
    } else if (name == QLatin1String("Tidal") || name == QLatin1String("Deezer")) {
        file = name;
    } else {
        return std::nullopt;
    }
    const QString path = storeFolder() + u'/' + file + QStringLiteral(".jpg");
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    QImage image(path);
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

std::optional<QUrl> SettingsInstalledAppIcon::applicationURL(const QString& name, const Workspace& workspace)
{
    // An identifier whose application is not found does not end the search; the entry names below
    // are still tried.
    if (const auto identifier = bundleIdentifier(name)) {
        if (auto url = workspace.applicationURL(*identifier)) {
            return url;
        }
    }
    if (name == PlatformWording::nowPlayingName()) {
        return std::nullopt;
    }
    // An entry named after the service, as a local install would name it.
    QString compact = name;
    compact.remove(u' ');
    // Both spellings are tried because file names can be case-sensitive: "Apple Music" looks for
    // AppleMusic.desktop, then applemusic.desktop.
    for (const QString& entry : {compact, compact.toLower()}) {
        if (const auto path = Workspace::locateDesktopEntry(entry + QStringLiteral(".desktop"))) {
            return QUrl::fromLocalFile(*path);
        }
    }
    return std::nullopt;
}

void SettingsInstalledAppIcon::refresh()
{
    // Counted up before any branch, so a read still running from an earlier refresh is outdated
    // even when this one ends in a store icon or a symbol.
    ++m_lookup;
    if (const auto store = suppliedAppStoreIcon(m_name)) {
        m_picture = Picture::storeIcon;
        m_image = SettingsAppIconNormalization::image(*store, m_name + QStringLiteral("-store"));
    } else if (const auto url = applicationURL(m_name, *m_workspace)) {
        // The picture shown stays until the read answers.
        showApplicationIcon(QPointer(this), *url, m_lookup);
        // Skips update(), as nothing to paint has changed yet; the coroutine asks for the repaint
        // itself.
        return;
    } else {
        m_picture = Picture::symbol;
        m_image = QImage();
    }
    update();
}

// Static, with its arguments taken by value, because the widget can be destroyed while the read is
// suspended: the QPointer then turns null, and `entry` and `lookup` live on in the coroutine's own
// frame.
QCoro::Task<void> SettingsInstalledAppIcon::showApplicationIcon(QPointer<SettingsInstalledAppIcon> icon, QUrl entry,
                                                                quint64 lookup)
{
    QCoro::Task<std::optional<QImage>> reading = desktopEntryIcon(entry, iconPixels);
    const std::optional<QImage> bitmap = co_await std::move(reading);
    // Checked after the wait and before any member is touched. If lookup 1 from the constructor
    // answers after showEvent() has started lookup 2, 1 differs from 2 and the old answer is
    // dropped.
    if (!icon || icon->m_lookup != lookup) {
        co_return;
    }
    if (bitmap && !bitmap->isNull()) {
        icon->m_picture = Picture::applicationIcon;
        icon->m_image = SettingsAppIconNormalization::image(*bitmap, entry.toLocalFile());
    } else {
        icon->m_picture = Picture::symbol;
        icon->m_image = QImage();
    }
    icon->update();
}

QString SettingsInstalledAppIcon::symbol() const
{
    return m_name == PlatformWording::nowPlayingName() ? QStringLiteral("play.rectangle.fill") : m_fallback;
}

// Looks again each time the widget is shown, so an application installed or removed in the
// meantime is noticed.
void SettingsInstalledAppIcon::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void SettingsInstalledAppIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, side, side);
    if (m_picture == Picture::symbol) {
        // Centres the 22-point symbol in the 36-point box: 18 - 11 puts its top left corner at (7,
        // 7).
        const QRectF glyph(box.center() - QPointF(symbolSize / 2, symbolSize / 2), QSizeF(symbolSize, symbolSize));
        SymbolImage::paint(painter, symbol(), glyph, SettingsAppearance::accent());
        return;
    }
    // Scaled to fit, centred.
    QSizeF size = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    // A 64 x 32 image becomes 36 x 18 and starts at (0, 9).
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    if (m_picture == Picture::storeIcon) {
        // The clip follows the scaled picture rather than the box, so the corners are rounded even
        // when the image is not square. Application icons keep their own outline.
        QPainterPath clip;
        clip.addRoundedRect(target, storeIconCornerRadius, storeIconCornerRadius);
        painter.setClipPath(clip);
    }
    painter.drawImage(target, m_image);
}

} // namespace vt
