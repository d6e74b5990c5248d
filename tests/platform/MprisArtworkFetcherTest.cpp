/*
 * Tests how localArtwork turns a file or data URL into bytes, and that it gives no value for
 * empty, oversized, missing, non-regular or remote sources.
 */
#include "platform/MprisArtworkFetcher.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vt;

TEST(MprisArtworkFetcherTest, readsLocalArtworkWithinItsLimits)
{
    QTemporaryDir dir;
    // Resizing sets the length without writing content; only the size matters to these checks.
    auto file = [&](const QString& name, qint64 size) {
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.resize(size);
        return QUrl::fromLocalFile(out.fileName());
    };
    const qint64 limit = MprisArtworkFetcher::byteLimit;
    EXPECT_EQ(MprisArtworkFetcher::localArtwork(file(QStringLiteral("at-limit"), limit)).value_or(QByteArray()).size(),
              limit);
    EXPECT_FALSE(MprisArtworkFetcher::localArtwork(file(QStringLiteral("too-big"), limit + 1)));
    EXPECT_FALSE(MprisArtworkFetcher::localArtwork(file(QStringLiteral("empty"), 0)));
    EXPECT_FALSE(MprisArtworkFetcher::localArtwork(QUrl::fromLocalFile(dir.path())));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Nothing writes to this pipe, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(MprisArtworkFetcher::localArtwork(QUrl::fromLocalFile(fifo)));
    EXPECT_FALSE(MprisArtworkFetcher::localArtwork(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing")))));

    EXPECT_EQ(MprisArtworkFetcher::localArtwork(QUrl(QStringLiteral("data:image/png;base64,UE5HQllURVM="))),
              QByteArray("PNGBYTES"));
    // Without the base64 marker the data is percent-decoded: %20 becomes a space.
    EXPECT_EQ(MprisArtworkFetcher::localArtwork(QUrl(QStringLiteral("data:,raw%20bytes"))), QByteArray("raw bytes"));
    // The @ sign is not in the Base64 alphabet, so this must give no value rather than empty
    // bytes.
    EXPECT_FALSE(MprisArtworkFetcher::localArtwork(QUrl(QStringLiteral("data:image/png;base64,@@@@"))));
    EXPECT_FALSE(MprisArtworkFetcher::localArtwork(QUrl(QStringLiteral("https://example.invalid/cover.png"))));
}
