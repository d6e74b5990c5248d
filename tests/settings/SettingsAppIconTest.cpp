// The integration cards' application icons: trimming on synthetic images,
// and the choice between a shipped store icon, an installed application's
// icon found through its desktop entry, and the symbol.

#include "settings/SettingsAppIconNormalization.h"
#include "settings/SettingsInstalledAppIcon.h"

#include "platform/Workspace.h"

#include "core/PlatformWording.h"

#include "support/EventLoop.h"
#include "support/FixedWorkspace.h"
#include "support/RenderWidget.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vt {
namespace {

// XDG data folders of a test's own: a home, one shared folder, and nothing
// else, restored afterwards.
class XdgData {
public:
    XdgData() : m_home(qgetenv("XDG_DATA_HOME")), m_dirs(qgetenv("XDG_DATA_DIRS"))
    {
        QDir(m_root.path()).mkpath(QStringLiteral("home/applications"));
        QDir(m_root.path()).mkpath(QStringLiteral("shared/applications"));
        qputenv("XDG_DATA_HOME", home().toUtf8());
        qputenv("XDG_DATA_DIRS", shared().toUtf8());
    }
    ~XdgData()
    {
        qputenv("XDG_DATA_HOME", m_home);
        qputenv("XDG_DATA_DIRS", m_dirs);
    }

    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString shared() const { return m_root.filePath(QStringLiteral("shared")); }
    QString path(const QString& relative) const { return m_root.filePath(relative); }

    // A desktop entry whose icon is `icon` (an absolute path or a theme name).
    QString entry(const QString& folder, const QString& name, const QString& icon) const
    {
        const QString file = folder + u'/' + name;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[Desktop Entry]\nType=Application\nName=Player\nExec=true\nIcon=" + icon.toUtf8() + "\n");
        return file;
    }

    // A PNG of `size` with a `margin` of transparency around an opaque square.
    QString icon(const QString& name, QSize size, int margin, QColor colour = QColor(30, 200, 90)) const
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter(&image).fillRect(QRect(QPoint(margin, margin), size - QSize(2 * margin, 2 * margin)), colour);
        const QString file = path(name);
        EXPECT_TRUE(image.save(file));
        return file;
    }

private:
    QTemporaryDir m_root;
    QByteArray m_home;
    QByteArray m_dirs;
};

// Whether `icon` comes to show `picture` once its lookup answers.
bool shows(const SettingsInstalledAppIcon& icon, SettingsInstalledAppIcon::Picture picture)
{
    return test::pumpUntil([&] { return icon.picture() == picture; });
}

QImage transparent(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

TEST(SettingsAppIconTest, TrimmingCropsToPixelsOfAlphaFortyNineOrMore)
{
    namespace N = SettingsAppIconNormalization;

    // A 10-pixel margin on every side: (W - 20) x (H - 20) from (10, 10).
    QImage framed = transparent(QSize(64, 48));
    QPainter(&framed).fillRect(QRect(10, 10, 44, 28), QColor(200, 40, 40));
    framed.setPixelColor(10, 10, QColor(0, 0, 255));
    const QImage trimmed = N::image(framed, QStringLiteral("test-framed"));
    EXPECT_EQ(trimmed.size(), QSize(44, 28));
    EXPECT_EQ(trimmed.pixelColor(0, 0), QColor(0, 0, 255));

    // Alpha 48 is transparent, 49 is artwork: one faint pixel in a corner.
    QImage faint = transparent(QSize(20, 20));
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            faint.setPixelColor(x, y, QColor(255, 255, 255, 48));
        }
    }
    const QImage allFaint = N::image(faint, QStringLiteral("test-faint"));
    EXPECT_EQ(allFaint.size(), QSize(20, 20));
    EXPECT_EQ(allFaint.cacheKey(), faint.cacheKey()) << "returned as it is";
    EXPECT_FALSE(N::isCached(QStringLiteral("test-faint")));
    faint.setPixelColor(19, 0, QColor(255, 255, 255, 49));
    const QImage corner = N::image(faint, QStringLiteral("test-faint"));
    EXPECT_EQ(corner.size(), QSize(1, 1));
    EXPECT_EQ(corner.pixelColor(0, 0).alpha(), 49);

    // A null image and a fully transparent one are never cached.
    EXPECT_TRUE(N::image(QImage(), QStringLiteral("test-null")).isNull());
    EXPECT_FALSE(N::isCached(QStringLiteral("test-null")));
    EXPECT_EQ(N::image(transparent(QSize(8, 8)), QStringLiteral("test-empty")).size(), QSize(8, 8));
    EXPECT_FALSE(N::isCached(QStringLiteral("test-empty")));

    // The same key gives the same image, whatever comes the second time.
    const QImage again = N::image(transparent(QSize(5, 5)), QStringLiteral("test-framed"));
    EXPECT_EQ(again.cacheKey(), trimmed.cacheKey());
}

TEST(SettingsAppIconTest, ApplicationsAreFoundByDesktopEntryAndFlatpakExport)
{
    XdgData xdg;
    test::FixedWorkspace workspace;
    using Icon = SettingsInstalledAppIcon;

    EXPECT_EQ(Icon::bundleIdentifier(QStringLiteral("Spotify")), QStringLiteral("com.spotify.client"));
    EXPECT_EQ(Icon::bundleIdentifier(QStringLiteral("Spotifast")), QStringLiteral("rocks.spotifast.Spotifast"));
    EXPECT_EQ(Icon::bundleIdentifier(QStringLiteral("Apple Music")), QStringLiteral("com.apple.Music"));
    EXPECT_EQ(Icon::bundleIdentifier(QStringLiteral("spotify")), std::nullopt) << "names compare exactly";
    EXPECT_FALSE(Icon::applicationURL(QStringLiteral("Spotify"), workspace));

    // Spotify's flatpak, exported under the user's data folder.
    const QString flatpak =
        xdg.entry(xdg.home() + QStringLiteral("/flatpak/exports/share/applications"),
                  QStringLiteral("com.spotify.Client.desktop"), QStringLiteral("com.spotify.Client"));
    EXPECT_EQ(Icon::applicationURL(QStringLiteral("Spotify"), workspace), QUrl::fromLocalFile(flatpak));
    // The distribution's package comes first.
    const QString package = xdg.entry(xdg.shared() + QStringLiteral("/applications"), QStringLiteral("spotify.desktop"),
                                      QStringLiteral("spotify-client"));
    EXPECT_EQ(Icon::applicationURL(QStringLiteral("Spotify"), workspace), QUrl::fromLocalFile(package));

    // A service without an identifier is found by an entry named after it.
    EXPECT_FALSE(Icon::applicationURL(QStringLiteral("Kaset"), workspace));
    const QString kaset = xdg.entry(xdg.home() + QStringLiteral("/applications"), QStringLiteral("kaset.desktop"),
                                    QStringLiteral("kaset"));
    EXPECT_EQ(Icon::applicationURL(QStringLiteral("Kaset"), workspace), QUrl::fromLocalFile(kaset));

    // The media session is never an application, even with an entry named so.
    const QString nowPlaying = PlatformWording::nowPlayingName();
    xdg.entry(xdg.home() + QStringLiteral("/applications"),
              QString(nowPlaying).remove(u' ') + QStringLiteral(".desktop"), QString());
    EXPECT_FALSE(Icon::applicationURL(nowPlaying, workspace));

    // Names that are no desktop-file identifiers are never looked up.
    xdg.entry(xdg.path(QStringLiteral("evil")), QStringLiteral("x.desktop"), QString());
    for (const char* name : {"../evil/x.desktop", "a b.desktop", "x", ".desktop", "/etc/x.desktop"}) {
        EXPECT_FALSE(Workspace::locateDesktopEntry(QString::fromUtf8(name))) << name;
    }
    EXPECT_TRUE(
        Workspace::applicationFolders().contains(xdg.home() + QStringLiteral("/flatpak/exports/share/applications")));
    EXPECT_TRUE(
        Workspace::applicationFolders().contains(QStringLiteral("/var/lib/flatpak/exports/share/applications")));
}

TEST(SettingsAppIconTest, PicturesComeFromTheStoreIconTheApplicationOrTheSymbol)
{
    XdgData xdg;
    test::FixedWorkspace workspace;
    using Icon = SettingsInstalledAppIcon;
    const QString shippedFolder = Icon::storeIconFolder();

    // Nothing installed, nothing shipped: the fallback symbols.
    {
        Icon spotify(QStringLiteral("Spotify"), QStringLiteral("music.note"), &workspace);
        EXPECT_EQ(spotify.picture(), Icon::Picture::symbol);
        EXPECT_EQ(spotify.symbol(), QStringLiteral("music.note"));
        Icon nowPlaying(PlatformWording::nowPlayingName(), QStringLiteral("waveform"), &workspace);
        EXPECT_EQ(nowPlaying.symbol(), QStringLiteral("play.rectangle.fill"));
        Icon deezer(QStringLiteral("Deezer"), QStringLiteral("music.note"), &workspace);
        EXPECT_EQ(deezer.picture(), Icon::Picture::symbol) << "the program ships no store icons";
        EXPECT_EQ(spotify.size(), QSize(36, 36));
        EXPECT_TRUE(spotify.accessibleName().isEmpty());
        // The symbol is drawn in the accent colour.
        const QImage shot = test::renderWidget(spotify);
        EXPECT_GT(shot.pixelColor(18, 18).alpha(), 0);
    }

    // Spotify's flatpak names a theme icon that only its export holds.
    {
        const QString exportRoot = xdg.home() + QStringLiteral("/flatpak/exports/share");
        QDir().mkpath(exportRoot + QStringLiteral("/icons/hicolor/64x64/apps"));
        QDir().mkpath(exportRoot + QStringLiteral("/icons/hicolor/256x256/apps"));
        const QString small = xdg.icon(QStringLiteral("small.png"), QSize(64, 64), 0);
        const QString large = xdg.icon(QStringLiteral("large.png"), QSize(256, 256), 32);
        QFile::copy(small, exportRoot + QStringLiteral("/icons/hicolor/64x64/apps/com.spotify.Client.png"));
        QFile::copy(large, exportRoot + QStringLiteral("/icons/hicolor/256x256/apps/com.spotify.Client.png"));
        const QString entry =
            xdg.entry(exportRoot + QStringLiteral("/applications"), QStringLiteral("com.spotify.Client.desktop"),
                      QStringLiteral("com.spotify.Client"));
        Icon flatpak(QStringLiteral("Spotify"), QStringLiteral("music.note"), &workspace);
        ASSERT_TRUE(shows(flatpak, Icon::Picture::applicationIcon));
        // The largest bitmap, drawn at 128 pixels and trimmed of its margin
        // (32 of 256 pixels on each side); the small one has none.
        EXPECT_EQ(flatpak.image().size(), QSize(96, 96));
        EXPECT_TRUE(SettingsAppIconNormalization::isCached(entry));
        QFile::remove(entry);
    }

    // An installed Spotify: its own icon, trimmed of its 16-pixel margin.
    const QString png = xdg.icon(QStringLiteral("spotify.png"), QSize(96, 96), 16);
    xdg.entry(xdg.shared() + QStringLiteral("/applications"), QStringLiteral("spotify.desktop"), png);
    Icon spotify(QStringLiteral("Spotify"), QStringLiteral("music.note"), &workspace);
    ASSERT_TRUE(shows(spotify, Icon::Picture::applicationIcon));
    EXPECT_EQ(spotify.image().size(), QSize(64, 64));
    const QImage shot = test::renderWidget(spotify);
    // Scaled to fill the tile: the artwork reaches its corners.
    EXPECT_EQ(shot.pixelColor(1, 1).green(), 200);

    // A store icon wins over an installed application of the same name, and
    // is clipped to its rounded corners.
    QTemporaryDir store;
    QImage tile(QSize(60, 60), QImage::Format_RGB32);
    tile.fill(QColor(220, 40, 40));
    ASSERT_TRUE(tile.save(store.filePath(QStringLiteral("Deezer.jpg"))));
    const QString deezerIcon = xdg.icon(QStringLiteral("deezer.png"), QSize(32, 32), 0);
    xdg.entry(xdg.home() + QStringLiteral("/applications"), QStringLiteral("deezer.desktop"), deezerIcon);
    Icon::setStoreIconFolder(store.path());
    Icon deezer(QStringLiteral("Deezer"), QStringLiteral("music.note"), &workspace);
    Icon::setStoreIconFolder(shippedFolder);
    ASSERT_EQ(deezer.picture(), Icon::Picture::storeIcon);
    EXPECT_TRUE(SettingsAppIconNormalization::isCached(QStringLiteral("Deezer-store")));
    const QImage store36 = test::renderWidget(deezer);
    EXPECT_EQ(store36.pixelColor(0, 0).alpha(), 0) << "clipped corner";
    EXPECT_GT(store36.pixelColor(18, 18).red(), 180);
}

} // namespace
} // namespace vt
