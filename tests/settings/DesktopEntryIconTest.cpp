// Reading the icon a desktop entry names: regular files only, bounded, off
// the main thread.

#include "settings/DesktopEntryIcon.h"

#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {
namespace {

class DesktopEntryIconTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_savedSearchPaths = QIcon::themeSearchPaths();
        QIcon::setThemeSearchPaths({icons()});
    }

    void TearDown() override
    {
        // A read that did block is let go, so that the process can end.
        for (const QString& fifo : m_fifos) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
            }
        }
        QIcon::setThemeSearchPaths(m_savedSearchPaths);
    }

    QString icons() const { return m_root.filePath(QStringLiteral("icons")); }

    QString fifo(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        m_fifos.append(path);
        return path;
    }

    QString entry(const QString& icon) const
    {
        const QString file = m_root.filePath(QStringLiteral("applications/player-%1.desktop").arg(m_entries++));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[Desktop Entry]\nType=Application\nName=Player\nIcon=" + icon.toUtf8() + "\n");
        return file;
    }

    QString png(const QString& path, QSize size, qint64 padTo = 0) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor(30, 200, 90));
        EXPECT_TRUE(image.save(path));
        if (padTo > 0) {
            // Bytes after the image's end leave it readable, only larger.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::Append));
            file.write(QByteArray(padTo - file.size(), '\0'));
        }
        return path;
    }

    static std::optional<QImage> load(const QString& entryPath)
    {
        // A read that blocks would leave this waiting: the main thread keeps
        // turning and gives up after a while instead.
        return test::await(desktopEntryIcon(QUrl::fromLocalFile(entryPath), 128), 5000);
    }

    QTemporaryDir m_root;
    QStringList m_savedSearchPaths;
    QStringList m_fifos;
    mutable int m_entries = 0;
};

TEST_F(DesktopEntryIconTest, OnlyRegularFilesOfBoundedSizeAreRead)
{
    const QString dir = m_root.path();
    fifo(icons() + QStringLiteral("/hicolor/48x48/apps/piped.png"));
    const struct {
        const char* what;
        QString icon;
    } refused[] = {
        {"a FIFO named by path", fifo(dir + QStringLiteral("/pipe.png"))},
        {"a device", QStringLiteral("/dev/zero")},
        {"a folder", dir},
        {"a missing file", dir + QStringLiteral("/missing.png")},
        {"an image over 8 MiB", png(dir + QStringLiteral("/huge.png"), QSize(16, 16), 8 * 1024 * 1024 + 1)},
        {"a FIFO in the icon theme", QStringLiteral("piped")},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(load(entry(c.icon)), std::nullopt) << c.what;
    }

    // The entry itself must be a regular file too.
    EXPECT_EQ(load(fifo(dir + QStringLiteral("/applications/pipe.desktop"))), std::nullopt);

    // Regular files at the bound and below are read, larger ones scaled down.
    const std::optional<QImage> bound =
        load(entry(png(dir + QStringLiteral("/bound.png"), QSize(16, 16), 8 * 1024 * 1024)));
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->size(), QSize(16, 16));
    png(icons() + QStringLiteral("/hicolor/256x256/apps/themed.png"), QSize(256, 256));
    png(icons() + QStringLiteral("/hicolor/32x32/apps/themed.png"), QSize(32, 32));
    const std::optional<QImage> themed = load(entry(QStringLiteral("themed")));
    ASSERT_TRUE(themed);
    EXPECT_EQ(themed->size(), QSize(128, 128)) << "the largest, drawn at the size asked for";
    EXPECT_EQ(themed->pixelColor(64, 64), QColor(30, 200, 90));
}

} // namespace
} // namespace vt
