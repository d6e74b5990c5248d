#include "core/BoundedText.h"

#include <gtest/gtest.h>

using namespace vt;

TEST(BoundedTextTest, CutsLongTextAtAGraphemeBoundary)
{
    const QString e = QStringLiteral("e");
    const QString acute = QString(QChar(0x0301));
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    const QString family = QString::fromUcs4(U"\U0001F469\u200D\U0001F467");
    const struct {
        QString text;
        qsizetype limit;
        QString expected;
    } cases[] = {
        {QStringLiteral("short"), 5, QStringLiteral("short")},
        {QStringLiteral("abcdef"), 4, QStringLiteral("abcd")},
        {QString(), 0, QString()},
        // The limit falls inside a surrogate pair: the pair goes whole.
        {QStringLiteral("abc") + clef, 4, QStringLiteral("abc")},
        {QStringLiteral("abc") + clef + QStringLiteral("d"), 5, QStringLiteral("abc") + clef},
        // A mark stays with its letter.
        {QStringLiteral("ab") + e + acute + QStringLiteral("x"), 3, QStringLiteral("ab")},
        {QStringLiteral("ab") + e + acute + QStringLiteral("x"), 4, QStringLiteral("ab") + e + acute},
        // An emoji sequence joined by a zero-width joiner is one grapheme.
        {QStringLiteral("a") + family + QStringLiteral("b"), 4, QStringLiteral("a")},
        {QStringLiteral("a") + family + QStringLiteral("b"), 6, QStringLiteral("a") + family},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(boundedText(c.text, c.limit), c.expected) << c.text.toStdString() << " at " << c.limit;
    }
}

TEST(BoundedTextTest, AHugeTextKeepsOnlyItsBoundedPrefix)
{
    const QString huge(1'000'000, u'x');
    const QString cut = boundedText(huge);
    EXPECT_EQ(cut.size(), boundedTextLength);
    EXPECT_TRUE(huge.startsWith(cut));
}
