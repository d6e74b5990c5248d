// The settings root: the sidebar's search and rows, the detail pane and its
// introduction cards, and the Appearance page's lyric and artwork sections.

#include "settings/AboutSettings.h"
#include "settings/LiquidGlassSetting.h"
#include "settings/LyricsSettings.h"
#include "settings/PlayerSettings.h"
#include "settings/SettingsChoices.h"
#include "settings/SettingsDisclosure.h"
#include "settings/SettingsInformation.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsSearchField.h"
#include "settings/SettingsSlider.h"

#include "support/FakeSettingsHost.h"
#include "support/FixedAccessibility.h"
#include "support/FixedWorkspace.h"
#include "support/ManualFrameClock.h"
#include "support/RecordingUrlOpener.h"
#include "support/TempDefaults.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

class PlayerSettingsTest : public testing::Test {
protected:
    test::FakeSettingsHost model;
    test::TempDefaults temp;
    LiquidGlassSetting liquidGlass{temp.defaults()};
    test::ManualFrameClock frameClock;
    test::FixedWorkspace workspace;
    test::RecordingUrlOpener urls;
    test::FixedAccessibility accessibility;
    std::unique_ptr<PlayerSettings> window;

    PlayerSettings& open()
    {
        window = std::make_unique<PlayerSettings>(
            SettingsServices{.model = &model, .liquidGlass = &liquidGlass, .workspace = &workspace, .urlOpener = &urls,
                             .frameClock = &frameClock},
            &accessibility);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    QList<SettingsPage> visibleRows() const
    {
        QList<SettingsPage> out;
        for (SettingsPage page : SettingsPages::availablePages()) {
            if (window->row(page)->isVisibleTo(window.get())) {
                out.append(page);
            }
        }
        return out;
    }

    template <class Page>
    Page* section()
    {
        return window->scrollArea()->findChild<Page*>();
    }
};

TEST_F(PlayerSettingsTest, SearchFiltersTheRowsAndNeverChangesThePageShown)
{
    using P = SettingsPage;
    PlayerSettings& w = open();
    EXPECT_EQ(visibleRows(), (QList<P>{P::general, P::player, P::integrations, P::shortcuts, P::about}));
    EXPECT_TRUE(w.row(P::general)->isChecked());
    EXPECT_EQ(w.row(P::about)->objectName(), "settings-about");
    EXPECT_EQ(w.row(P::player)->accessibleName(), "Appearance");

    QTest::mouseClick(w.row(P::integrations), Qt::LeftButton);
    EXPECT_EQ(w.page(), P::integrations);
    EXPECT_TRUE(w.row(P::integrations)->isChecked());
    EXPECT_FALSE(w.row(P::general)->isChecked());
    // Assistive technology hears which row is the page shown.
    QAccessibleInterface* chosen = QAccessible::queryAccessibleInterface(w.row(P::integrations));
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->state().checked);
    EXPECT_EQ(chosen->text(QAccessible::Name), "Integrations");
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(w.row(P::general))->state().checked);

    const struct {
        const char* query;
        QList<P> rows;
    } cases[] = {
        {"lrclib", {P::about}},
        {"cover", {P::player}},
        {"source", {P::general, P::player, P::about}},
        {"general appearance", {}},
        {"xyz", {}},
        {" \t", {P::general, P::player, P::integrations, P::shortcuts, P::about}},
    };
    for (const auto& c : cases) {
        w.searchField()->clear();
        QTest::keyClicks(w.searchField(), QString::fromUtf8(c.query));
        EXPECT_EQ(visibleRows(), c.rows) << c.query;
        EXPECT_EQ(w.results(), c.rows) << c.query;
        EXPECT_EQ(w.noMatchesLabel()->isVisibleTo(&w), c.rows.isEmpty()) << c.query;
        // The detail pane keeps the page the user chose.
        EXPECT_EQ(w.page(), P::integrations) << c.query;
        EXPECT_EQ(w.scrollArea()->objectName(), "settings-detail-integrations");
    }
    EXPECT_EQ(w.noMatchesLabel()->text(), "No matching settings");
    EXPECT_EQ(w.noMatchesLabel()->textFormat(), Qt::PlainText);

    // Clearing the search brings every row back, the chosen one still marked.
    w.searchField()->clear();
    EXPECT_EQ(visibleRows().size(), 5);
    EXPECT_TRUE(w.row(P::integrations)->isChecked());
}

TEST_F(PlayerSettingsTest, EveryPageButAboutOpensWithItsIntroductionAtTheTop)
{
    PlayerSettings& w = open();
    for (SettingsPage page : SettingsPages::availablePages()) {
        QTest::mouseClick(w.row(page), Qt::LeftButton);
        QWidget* introduction = w.scrollArea()->findChild<QWidget*>(QStringLiteral("settings-introduction"));
        if (page == SettingsPage::about) {
            EXPECT_EQ(introduction, nullptr);
            EXPECT_NE(section<AboutSettings>(), nullptr);
            continue;
        }
        ASSERT_NE(introduction, nullptr) << SettingsPages::id(page).toStdString();
        QStringList texts;
        for (QLabel* label : introduction->findChildren<QLabel*>()) {
            texts.append(label->text());
        }
        EXPECT_EQ(texts, (QStringList{SettingsPages::title(page), SettingsPages::subtitle(page)}));
    }
    // A scrolled page gives way to the next one at its top.
    QTest::mouseClick(w.row(SettingsPage::player), Qt::LeftButton);
    QCoreApplication::processEvents();
    w.scrollArea()->verticalScrollBar()->setValue(w.scrollArea()->verticalScrollBar()->maximum());
    ASSERT_GT(w.scrollArea()->verticalScrollBar()->value(), 0);
    QTest::mouseClick(w.row(SettingsPage::general), Qt::LeftButton);
    EXPECT_EQ(w.scrollArea()->verticalScrollBar()->value(), 0);
}

TEST_F(PlayerSettingsTest, ShowingTheWindowRereadsTheKeyStatusOnce)
{
    PlayerSettings& w = open();
    EXPECT_EQ(model.keyStatusRefreshes, 1);
    w.hide();
    w.show();
    EXPECT_EQ(model.keyStatusRefreshes, 2);
    EXPECT_TRUE(model.writes.isEmpty()) << model.writes.join(u',').toStdString();
}

TEST_F(PlayerSettingsTest, LyricSettingsFollowAndWriteTheModel)
{
    model.animationValue = LyricsAnimation::line;
    PlayerSettings& w = open();
    w.showPage(SettingsPage::player);
    LyricsSettings* lyrics = section<LyricsSettings>();
    ASSERT_NE(lyrics, nullptr);

    // Line style: only the choice and the word-timing note.
    EXPECT_FALSE(lyrics->wordNote()->isVisibleTo(lyrics));
    EXPECT_EQ(lyrics->timingChoice()->selection(), QVariant(false));
    QTest::mouseClick(lyrics->timingChoice()->tile(1), Qt::LeftButton);
    EXPECT_EQ(model.writes, QStringList{"wordByWordEnabled=true"});
    EXPECT_TRUE(lyrics->wordNote()->isVisibleTo(lyrics));

    const struct {
        double scale;
        const char* text;
    } sizes[] = {{1, "100%"}, {0.6, "60%"}, {1.8, "180%"}, {1.3, "130%"}};
    for (const auto& s : sizes) {
        model.change(model.fontScaleValue, s.scale);
        EXPECT_EQ(lyrics->sizeText()->text(), s.text);
        EXPECT_DOUBLE_EQ(lyrics->sizeSlider()->currentValue(), s.scale);
    }
    model.writes.clear();
    QTest::mouseClick(lyrics->sizeReset(), Qt::LeftButton);
    EXPECT_EQ(model.writes, QStringList{"cinemaFontScale=1"});
    EXPECT_EQ(lyrics->sizeText()->text(), "100%");

    // Without a song the retry waits; the row still tells the status.
    model.writes.clear();
    model.change(model.diagnosticValue, QStringLiteral("Lyrics found\nTiming: word · 12 timed lines"));
    EXPECT_FALSE(lyrics->retryButton()->isEnabled());
    EXPECT_EQ(lyrics->currentSongRow()->information()->detail(), "Lyrics found\nTiming: word · 12 timed lines");
    model.change(model.snapshotValue, std::optional<MusicSnapshot>(MusicSnapshot{}));
    ASSERT_TRUE(lyrics->retryButton()->isEnabled());
    QTest::mouseClick(lyrics->retryButton(), Qt::LeftButton);
    EXPECT_EQ(model.writes, QStringList{"reloadLyrics=true"});
    EXPECT_FALSE(lyrics->matchingDisclosure()->isExpanded());
}

TEST_F(PlayerSettingsTest, ArtworkSettingsChooseTheSourceAndRetry)
{
    PlayerSettings& w = open();
    w.showPage(SettingsPage::player);
    ArtworkSettings* artwork = section<ArtworkSettings>();
    ASSERT_NE(artwork, nullptr);
    QComboBox* source = artwork->sourcePicker();
    QStringList items;
    for (int i = 0; i < source->count(); ++i) {
        items.append(source->itemText(i));
    }
    EXPECT_EQ(items, (QStringList{"Automatic", "Apple Music", "Spotify"}));
    EXPECT_EQ(source->width(), 200);
    EXPECT_TRUE(model.writes.isEmpty());

    source->activated(1);
    EXPECT_EQ(model.writes, QStringList{"artworkSource=appleCatalog"});
    model.change(model.artworkSourceValue, AppArtworkSource::spotify);
    EXPECT_EQ(source->currentText(), "Spotify");

    EXPECT_FALSE(artwork->retryButton()->isEnabled());
    model.change(model.artworkStatusValue, QStringLiteral("Artwork from <Spotify>"));
    EXPECT_EQ(artwork->currentArtworkRow()->information()->detail(), "Artwork from <Spotify>");
    model.change(model.snapshotValue, std::optional<MusicSnapshot>(MusicSnapshot{}));
    model.writes.clear();
    QTest::mouseClick(artwork->retryButton(), Qt::LeftButton);
    EXPECT_EQ(model.writes, QStringList{"reloadArtwork="});
}

} // namespace
} // namespace vt
