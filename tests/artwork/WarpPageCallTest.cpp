/*
 * Pins the script text that each WarpPageCall turns into, down to the digits of its numbers. The
 * cover is tested by taking the text apart again and decoding the picture inside.
 */
#include "artwork/WarpPage.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace vt;

TEST(WarpPageCallTest, NumbersUseTheShortestFormThatReadsBack)
{
    EXPECT_EQ(WarpPageCall::number(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(WarpPageCall::number(0.375), QStringLiteral("0.375"));
    // A whole number keeps a decimal part.
    EXPECT_EQ(WarpPageCall::number(3), QStringLiteral("3.0"));
    // The sum is not the double nearest to 0.3, so it takes 17 digits to read back as the same
    // value.
    EXPECT_EQ(WarpPageCall::number(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(WarpPageCall::number(2.6 * 0.375), QStringLiteral("0.9750000000000001"));
}

TEST(WarpPageCallTest, TextsAreThePageFunctions)
{
    EXPECT_EQ(WarpPageCall::setState(1.5, true).text(), QStringLiteral("window.setState(1.5, true)"));
    EXPECT_EQ(WarpPageCall::setState(3, false).text(), QStringLiteral("window.setState(3.0, false)"));
    EXPECT_EQ(WarpPageCall::renderBackgroundFrame().text(), QStringLiteral("window.renderBackgroundFrame()"));
    EXPECT_EQ(WarpPageCall::disposeBackground().text(), QStringLiteral("window.disposeBackground()"));
}

TEST(WarpPageCallTest, ArtworkTextCarriesTheCoverAsPng)
{
    QImage cover(3, 2, QImage::Format_ARGB32);
    cover.fill(QColor(10, 200, 30));
    const QString text = WarpPageCall::setArtwork(cover).text();
    const QString head = QStringLiteral("window.setArtwork('data:image/png;base64,");
    ASSERT_TRUE(text.startsWith(head));
    ASSERT_TRUE(text.endsWith(QStringLiteral("')")));
    // The 2 takes off the closing quote and bracket.
    const QByteArray base64 = text.mid(head.size(), text.size() - head.size() - 2).toLatin1();
    // A line break would end the quoted script string early.
    EXPECT_FALSE(base64.contains('\n'));
    const QImage decoded = QImage::fromData(QByteArray::fromBase64(base64), "PNG");
    ASSERT_EQ(decoded.size(), QSize(3, 2));
    // PNG is lossless, so the colour must match exactly.
    EXPECT_EQ(decoded.pixel(2, 1), QColor(10, 200, 30).rgb());
}
