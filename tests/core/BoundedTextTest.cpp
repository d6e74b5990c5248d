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

TEST(BoundedTextTest, NeverEndsInsideASurrogatePair)
{
    // Qt's grapheme finder reports a boundary inside a pair in text that
    // holds a complex script; every cut of these must still keep pairs whole.
    const QString texts[] = {
        QString::fromUcs4(U"\u0924\U0001F1E6\U0001F1E8x"),
        QString::fromUcs4(U"a\u0924\U0001D11Eb"),
        QString::fromUcs4(U"\U0001F600\u0924\U0001F600"),
        QString::fromUcs4(U"\u0924\u093F\U0001F600x"),
        QString::fromUcs4(U"\u0E01\U0001F600"),
        QString::fromUcs4(U"abc\U0001D11Ed"),
    };
    for (const QString& text : texts) {
        for (qsizetype limit = 0; limit <= text.size(); ++limit) {
            const QString cut = boundedText(text, limit);
            const std::string where = text.toStdString() + " at " + std::to_string(limit);
            EXPECT_LE(cut.size(), limit) << where;
            EXPECT_TRUE(text.startsWith(cut)) << where;
            EXPECT_FALSE(!cut.isEmpty() && cut.back().isHighSurrogate()) << where << " ends on a lone high surrogate";
        }
    }
    // The reported case: the letter alone, not the letter and half a flag.
    EXPECT_EQ(boundedText(texts[0], 2), QString(QChar(0x0924)));
}
