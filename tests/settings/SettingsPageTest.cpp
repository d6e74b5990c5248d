/*
 * Checks the fixed data and the search of the settings pages: first their order, ids, titles,
 * keywords, symbols and subtitles, then which pages a typed query finds. The tests call the
 * SettingsPages functions directly, without a window or a shared fixture. A query is matched
 * against a page's title and keywords, so the query table leans on the strings checked before it,
 * and a changed keyword can call for a changed row there. Texts that differ between platforms are
 * taken from PlatformWording instead of being spelled out.
 */
#include "settings/SettingsPage.h"

#include "core/PlatformWording.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using Page = SettingsPage;

TEST(SettingsPageTest, PagesInSidebarOrderWithTheirIdentitiesAndTitles)
{
    const QList<Page> expected{Page::general, Page::player, Page::integrations, Page::shortcuts, Page::about};
    EXPECT_EQ(SettingsPages::availablePages(), expected);
    // The enum's own case list has to agree with the sidebar's list, order included; it is a
    // std::vector, hence the conversion.
    EXPECT_EQ(allCases<Page>(), std::vector<Page>(expected.begin(), expected.end()));

    // The id and the title are separate strings: the player page keeps the id "player" while its
    // title reads "Appearance".
    const struct {
        Page page;
        const char* id;
        const char* title;
    } table[] = {
        {Page::general, "general", "General"},
        {Page::player, "player", "Appearance"},
        {Page::integrations, "integrations", "Integrations"},
        {Page::shortcuts, "shortcuts", "Shortcuts"},
        {Page::about, "about", "About"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(SettingsPages::id(row.page), QString::fromLatin1(row.id));
        EXPECT_EQ(SettingsPages::title(row.page), QString::fromLatin1(row.title));
        // fromRaw undoes id(), so an id that has been written out leads back to the same page.
        EXPECT_EQ(fromRaw<Page>(QString::fromLatin1(row.id)), row.page);
    }
    // The lookup is exact: "General" fails on its capital, "appearance" is a title's word and not
    // an id, and empty text names no page. Each gives nullopt, not a default page.
    EXPECT_EQ(fromRaw<Page>(u"General"), std::nullopt);
    EXPECT_EQ(fromRaw<Page>(u"appearance"), std::nullopt);
    EXPECT_EQ(fromRaw<Page>(u""), std::nullopt);
}

TEST(SettingsPageTest, KeywordsSymbolsAndSubtitles)
{
    EXPECT_EQ(SettingsPages::keywords(Page::general), PlatformWording::generalKeywords());
    // The literals are joined without a separator, so the space that ends each piece but the last
    // keeps "word" and "line" two keywords.
    EXPECT_EQ(
        SettingsPages::keywords(Page::player),
        QStringLiteral(
            "layout compact full glass background saturation tint pinned fullscreen controls lyrics animation word "
            "line text size timing artwork cover image source"));
    EXPECT_EQ(SettingsPages::keywords(Page::integrations),
              QStringLiteral("spotify spotifast browser kaset connection"));
    EXPECT_EQ(SettingsPages::keywords(Page::shortcuts), QStringLiteral("keyboard hotkey key binding"));
    EXPECT_EQ(SettingsPages::keywords(Page::about),
              QStringLiteral("info version credits sources api spicy lrclib backend features support privacy"));

    EXPECT_EQ(SettingsPages::symbol(Page::general), QStringLiteral("gearshape"));
    EXPECT_EQ(SettingsPages::symbol(Page::player), QStringLiteral("paintpalette"));
    EXPECT_EQ(SettingsPages::symbol(Page::integrations), QStringLiteral("point.3.connected.trianglepath.dotted"));
    // The Command key is a Mac keyboard's only.
    EXPECT_EQ(SettingsPages::symbol(Page::shortcuts),
              PlatformWording::macWording ? QStringLiteral("command") : QStringLiteral("keyboard"));
    EXPECT_EQ(SettingsPages::symbol(Page::about), QStringLiteral("info"));

    EXPECT_EQ(SettingsPages::subtitle(Page::general), PlatformWording::generalSubtitle());
    EXPECT_EQ(SettingsPages::subtitle(Page::player), QStringLiteral("Your floating player, your way."));
    EXPECT_EQ(SettingsPages::subtitle(Page::integrations), QStringLiteral("Connect your music. Keep control locally."));
    EXPECT_EQ(SettingsPages::subtitle(Page::shortcuts), QStringLiteral("Less clicking. More listening."));
    EXPECT_TRUE(SettingsPages::subtitle(Page::about).isEmpty());
}

TEST(SettingsPageTest, QueryTable)
{
    const QList<Page> all = SettingsPages::availablePages();
    // Every token of a query must occur somewhere in one page's title or keywords, in any order,
    // ignoring case and accents. Part of a word is enough: "ort" is in "Shortcuts" and in About's
    // "support", and "full" and "screen" are both in "fullscreen". "general appearance" finds
    // nothing because no single page has both. Ids and subtitles do not count, or "player" would
    // find the player page too. Pages come back in sidebar order.
    const struct {
        QString query;
        QList<Page> pages;
    } table[] = {
        {QString(), all},
        {QStringLiteral(" \t  \n"), all},
        {QStringLiteral("\u00a0\u2003"), all},
        {QStringLiteral("lyrics"), {Page::player}},
        {QStringLiteral("cover"), {Page::player}},
        {QStringLiteral("glass"), {Page::player}},
        {QStringLiteral("player"), {Page::general}},
        {QStringLiteral("source"), {Page::general, Page::player, Page::about}},
        {QStringLiteral("LRCLIB"), {Page::about}},
        {QStringLiteral("Appéarance"), {Page::player}},
        {QStringLiteral("general appearance"), {}},
        {QStringLiteral("ort"), {Page::shortcuts, Page::about}},
        {QStringLiteral("full screen"), {Page::player}},
        {QStringLiteral("  screen\tfull  "), {Page::player}},
        {QStringLiteral("xyz"), {}},
        {QStringLiteral("SHORTCUTS keyboard"), {Page::shortcuts}},
        {QStringLiteral("spotify"), {Page::integrations}},
        // A no-break space separates tokens too.
        {QStringLiteral("dock\u00a0menu"), {Page::general}},
        // A zero-width space is no separator: the token is not found.
        {QStringLiteral("dock\u200bmenu"), {}},
    };
    for (const auto& row : table) {
        EXPECT_EQ(SettingsPages::matching(row.query), row.pages) << row.query.toStdString();
    }
}

// What the General page calls the places the app shows itself finds the page.
TEST(SettingsPageTest, TheWordsOfTheVisibilityChoicesFindTheGeneralPage)
{
    for (const QString& choice : {PlatformWording::menuBarOnly(), PlatformWording::dockOnly()}) {
        // Takes the text before the first space, so a label of the form "a b c" is searched for as
        // "a".
        const QString word = choice.section(u' ', 0, 0);
        EXPECT_TRUE(SettingsPages::matching(word).contains(Page::general)) << word.toStdString();
    }
    // The other platform's words still lead there.
    EXPECT_TRUE(SettingsPages::matching(u"dock").contains(Page::general));
    EXPECT_TRUE(SettingsPages::matching(u"menu").contains(Page::general));
}

} // namespace
} // namespace vt
