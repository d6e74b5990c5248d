// The settings root: the sidebar's search and rows, the detail pane and its
// introduction cards, and the Appearance page's lyric and artwork sections.

#include "settings/PlayerSettings.h"
#include "settings/AboutSettings.h"
#include "settings/ArtworkSettings.h"
#include "settings/FloatingPlayerSettings.h"
#include "settings/LiquidGlassSetting.h"
#include "settings/LyricsSettings.h"
#include "settings/SettingsChoices.h"
#include "settings/SettingsDisclosure.h"
#include "settings/SettingsInformation.h"
#include "settings/SettingsPopover.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsScene.h"
#include "settings/SettingsSearchField.h"
#include "settings/SettingsSlider.h"

#include "platform/AppearanceMenu.h"

#include "support/FakeSettingsHost.h"
#include "support/FixedAccessibility.h"
#include "support/FixedWorkspace.h"
#include "support/ManualFrameClock.h"
#include "support/RecordingUrlOpener.h"
#include "support/TempDefaults.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>

#include <gtest/gtest.h>

namespace vt {
namespace {

// These tests drive real settings widgets against fakes and compare what the widgets show with
// what the model recorded as writes. The window is handed plain addresses of the members declared
// above it, and members are destroyed in reverse order, so keeping it last means it goes first,
// while everything it points to still exists.
class PlayerSettingsTest : public testing::Test {
protected:
    test::FakeSettingsHost model;
    test::TempDefaults temp;
    // Built from temp's defaults, so temp has to be declared before it.
    LiquidGlassSetting liquidGlass{temp.defaults()};
    test::ManualFrameClock frameClock;
    test::FixedWorkspace workspace;
    test::RecordingUrlOpener urls;
    test::FixedAccessibility accessibility;
    std::unique_ptr<PlayerSettings> window;

    // Builds the window on demand rather than in the fixture's constructor, so a test can set up
    // model values first. It waits for exposure because the tests go on to send mouse clicks and
    // read layout. A second call would replace the window and leave earlier references dangling.
    PlayerSettings& open()
    {
        window = std::make_unique<PlayerSettings>(SettingsServices{.model = &model,
                                                                   .liquidGlass = &liquidGlass,
                                                                   .workspace = &workspace,
                                                                   .urlOpener = &urls,
                                                                   .frameClock = &frameClock},
                                                  &accessibility);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    // isVisibleTo asks whether a row is hidden relative to the window, so the answer does not
    // depend on the window itself being on screen. The result follows the order of availablePages,
    // not the position of the rows in the sidebar.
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

    // Searches the detail pane by widget type and gives null when the pane holds no such section.
    // Call it after switching to the page wanted, and check the pointer before using it.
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
    EXPECT_EQ(w.row(P::about)->objectName(), QStringLiteral("settings-about"));
    EXPECT_EQ(w.row(P::player)->accessibleName(), QStringLiteral("Appearance"));

    // Integrations is a useful page to stand on: of the queries below only the blank one lists it,
    // so the others hide the row of the page shown and still must not move the detail pane.
    QTest::mouseClick(w.row(P::integrations), Qt::LeftButton);
    EXPECT_EQ(w.page(), P::integrations);
    EXPECT_TRUE(w.row(P::integrations)->isChecked());
    EXPECT_FALSE(w.row(P::general)->isChecked());
    // Assistive technology hears which row is the page shown.
    QAccessibleInterface* chosen = QAccessible::queryAccessibleInterface(w.row(P::integrations));
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->state().checked);
    EXPECT_EQ(chosen->text(QAccessible::Name), QStringLiteral("Integrations"));
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(w.row(P::general))->state().checked);

    // Each query is paired with the exact rows it leaves, in page order. "general appearance"
    // finds nothing although a General and an Appearance row both exist, so words are not treated
    // as alternatives that each bring in a page. A query of only white space counts as no query
    // and keeps all five rows.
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
        // keyClicks adds to the text already in the field, so without this the second query would
        // read "lrclibcover".
        w.searchField()->clear();
        QTest::keyClicks(w.searchField(), QString::fromUtf8(c.query));
        EXPECT_EQ(visibleRows(), c.rows) << c.query;
        EXPECT_EQ(w.results(), c.rows) << c.query;
        EXPECT_EQ(w.noMatchesLabel()->isVisibleTo(&w), c.rows.isEmpty()) << c.query;
        // The detail pane keeps the page the user chose.
        EXPECT_EQ(w.page(), P::integrations) << c.query;
        EXPECT_EQ(w.scrollArea()->objectName(), QStringLiteral("settings-detail-integrations"));
    }
    // The blank query came last, so the label is hidden by now; its text and format can be read
    // all the same.
    EXPECT_EQ(w.noMatchesLabel()->text(), QStringLiteral("No matching settings"));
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
        // The comparison below is exact, so the introduction must hold just two labels, with the
        // title created before the subtitle. An extra label of any kind would fail it.
        for (QLabel* label : introduction->findChildren<QLabel*>()) {
            texts.append(label->text());
        }
        EXPECT_EQ(texts, (QStringList{SettingsPages::title(page), SettingsPages::subtitle(page)}));
    }
    // A scrolled page gives way to the next one at its top.
    QTest::mouseClick(w.row(SettingsPage::player), Qt::LeftButton);
    // Lets pending layout work run, so that the scroll bar has its range before its maximum is
    // read. With a maximum still at 0 the next line would scroll nowhere.
    QCoreApplication::processEvents();
    w.scrollArea()->verticalScrollBar()->setValue(w.scrollArea()->verticalScrollBar()->maximum());
    // Guards the last check: if the page fitted without scrolling, the bar would read 0 after the
    // switch whatever the code did.
    ASSERT_GT(w.scrollArea()->verticalScrollBar()->value(), 0);
    QTest::mouseClick(w.row(SettingsPage::general), Qt::LeftButton);
    EXPECT_EQ(w.scrollArea()->verticalScrollBar()->value(), 0);
}

TEST_F(PlayerSettingsTest, ShowingTheWindowRereadsTheKeyStatusOnce)
{
    PlayerSettings& w = open();
    EXPECT_EQ(model.keyStatusRefreshes, 1);
    // Opening counted one refresh, and hiding must add none, so the total after showing again is
    // exactly 2. Rereading the status must not be recorded as a write either.
    w.hide();
    w.show();
    EXPECT_EQ(model.keyStatusRefreshes, 2);
    EXPECT_TRUE(model.writes.isEmpty()) << model.writes.join(u',').toStdString();
}

TEST_F(PlayerSettingsTest, LyricSettingsFollowAndWriteTheModel)
{
    // Set directly, since no window exists yet to be told. Once it is open, the tests go through
    // model.change so that the widgets follow.
    model.stored.lyricsAnimation = LyricsAnimation::line;
    PlayerSettings& w = open();
    w.showPage(SettingsPage::player);
    LyricsSettings* lyrics = section<LyricsSettings>();
    ASSERT_NE(lyrics, nullptr);

    // Line style: only the choice and the word-timing note.
    EXPECT_FALSE(lyrics->wordNote()->isVisibleTo(lyrics));
    EXPECT_EQ(lyrics->timingChoice()->selection(), QVariant(false));
    // Tile 1 stands for true, the word-by-word choice, and the selection before the click was
    // false. The click must produce a single write, and the note appears only after it.
    QTest::mouseClick(lyrics->timingChoice()->tile(1), Qt::LeftButton);
    EXPECT_EQ(model.writes, QStringList{QStringLiteral("wordByWordEnabled=true")});
    EXPECT_TRUE(lyrics->wordNote()->isVisibleTo(lyrics));

    const struct {
        double scale;
        QString text;
    } sizes[] = {{1, QStringLiteral("100%")},
                 {0.6, QStringLiteral("60%")},
                 {1.8, QStringLiteral("180%")},
                 {1.3, QStringLiteral("130%")}};
    // Starts at 1, visits 0.6 and 1.8, and ends on 1.3 on purpose: the reset below needs a size
    // other than 100% to have something to undo.
    for (const auto& s : sizes) {
        model.change(model.fontScaleValue, s.scale);
        EXPECT_EQ(lyrics->sizeText()->text(), s.text);
        EXPECT_DOUBLE_EQ(lyrics->sizeSlider()->currentValue(), s.scale);
    }
    // The list still holds the wordByWordEnabled write from the tile click, and the next
    // comparison expects the reset's write alone.
    model.writes.clear();
    QTest::mouseClick(lyrics->sizeReset(), Qt::LeftButton);
    EXPECT_EQ(model.writes, QStringList{QStringLiteral("cinemaFontScale=1")});
    EXPECT_EQ(lyrics->sizeText()->text(), QStringLiteral("100%"));

    // Without a song the retry waits; the row still tells the status.
    model.writes.clear();
    model.change(model.diagnosticValue, QStringLiteral("Lyrics found\nTiming: word · 12 timed lines"));
    EXPECT_FALSE(lyrics->retryButton()->isEnabled());
    EXPECT_EQ(lyrics->currentSongRow()->information()->detail(),
              QStringLiteral("Lyrics found\nTiming: word · 12 timed lines"));
    // An empty snapshot is enough: what enables the button is that the optional holds a value, not
    // what the song's fields say. The enabled check is an ASSERT because a disabled button would
    // ignore the click.
    model.change(model.snapshotValue, std::optional<MusicSnapshot>(MusicSnapshot{}));
    ASSERT_TRUE(lyrics->retryButton()->isEnabled());
    QTest::mouseClick(lyrics->retryButton(), Qt::LeftButton);
    EXPECT_EQ(model.writes, QStringList{QStringLiteral("reloadLyrics=true")});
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
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("Automatic"), QStringLiteral("Apple Music"), QStringLiteral("Spotify")}));
    EXPECT_EQ(source->width(), 200);
    // Filling the picker and selecting the stored source must not look like a choice by the user,
    // so nothing may have been written yet.
    EXPECT_TRUE(model.writes.isEmpty());

    // Emits the signal a user's choice would send, without moving the picker's current item. Index
    // 1 is "Apple Music" in the list above, which is stored as appleCatalog. The opposite
    // direction, model to picker, is checked next.
    source->activated(1);
    EXPECT_EQ(model.writes, QStringList{QStringLiteral("artworkSource=appleCatalog")});
    model.change(model.stored.artworkSource, AppArtworkSource::spotify);
    EXPECT_EQ(source->currentText(), QStringLiteral("Spotify"));

    EXPECT_FALSE(artwork->retryButton()->isEnabled());
    model.change(model.artworkStatusValue, QStringLiteral("Artwork from <Spotify>"));
    EXPECT_EQ(artwork->currentArtworkRow()->information()->detail(), QStringLiteral("Artwork from <Spotify>"));
    model.change(model.snapshotValue, std::optional<MusicSnapshot>(MusicSnapshot{}));
    // Drops the artworkSource write recorded earlier, so the comparison sees the retry alone.
    model.writes.clear();
    QTest::mouseClick(artwork->retryButton(), Qt::LeftButton);
    EXPECT_EQ(model.writes, QStringList{QStringLiteral("reloadArtwork=")});
}

TEST_F(PlayerSettingsTest, AWindowShownAnewStartsOnGeneralWithAnEmptySearch)
{
    using P = SettingsPage;
    // This test needs the scene, which owns the decision to reset or keep the window. The
    // fixture's own window stays null here, so visibleRows and section, which dereference it, must
    // not be used.
    SettingsScene scene(
        {.model = &model,
         .liquidGlass = &liquidGlass,
         .workspace = &workspace,
         .urlOpener = &urls,
         .frameClock = &frameClock},
        nullptr, [](PlayerShortcutAction) {}, &accessibility);
    scene.open();
    PlayerSettings* w = scene.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // Leaves the window in a state worth resetting: another page, a search and a scrolled pane. It
    // relies on an empty search field, since typing appends. The scroll bar limits 200 to its own
    // range, so a shorter page simply ends at its bottom.
    const auto leave = [&](P page, const char* query) {
        QTest::mouseClick(w->row(page), Qt::LeftButton);
        QTest::keyClicks(w->searchField(), QString::fromLatin1(query));
        w->scrollArea()->verticalScrollBar()->setValue(200);
    };
    leave(P::about, "lrclib");
    ASSERT_GT(w->scrollArea()->verticalScrollBar()->value(), 0);

    // Asked for again while it shows, it stays as it is.
    scene.open();
    EXPECT_EQ(w->page(), P::about);
    EXPECT_EQ(w->searchField()->text(), QStringLiteral("lrclib"));

    const struct {
        std::optional<P> asked;
        P shown;
    } cases[] = {{std::nullopt, P::general}, {P::shortcuts, P::shortcuts}, {P::general, P::general}};
    // Each round closes a window that was left dirty, by the call above for the first round and by
    // the end of the previous round for the others. The last round's leave also sets up the
    // minimised case below, which expects the player page and "cover".
    for (const auto& c : cases) {
        w->close();
        scene.open(c.asked);
        EXPECT_EQ(scene.window(), w) << "the same window";
        EXPECT_EQ(w->page(), c.shown);
        EXPECT_TRUE(w->row(c.shown)->isChecked());
        EXPECT_TRUE(w->searchField()->text().isEmpty());
        EXPECT_EQ(w->results(), SettingsPages::availablePages());
        for (P page : SettingsPages::availablePages()) {
            EXPECT_TRUE(w->row(page)->isVisibleTo(w)) << SettingsPages::id(page).toStdString();
        }
        EXPECT_EQ(w->scrollArea()->verticalScrollBar()->value(), 0);
        leave(P::player, "cover");
    }
    // Minimised is not closed: it comes back as it was left.
    w->showMinimized();
    scene.open();
    EXPECT_EQ(w->page(), P::player);
    EXPECT_EQ(w->searchField()->text(), QStringLiteral("cover"));
}

// Menus are windows of their own: the window's dark palette does not reach
// them unless each follows the appearance itself.
TEST_F(PlayerSettingsTest, TheMenuBarsMenusFollowTheAppearance)
{
    SettingsScene scene(
        {.model = &model,
         .liquidGlass = &liquidGlass,
         .workspace = &workspace,
         .urlOpener = &urls,
         .frameClock = &frameClock},
        nullptr, [](PlayerShortcutAction) {}, &accessibility);
    scene.open();
    QList<QMenu*> menus;
    for (QAction* action : scene.menuBar()->actions()) {
        menus.append(action->menu());
    }
    ASSERT_EQ(menus.size(), 3);
    // Dark comes first and light second, so a menu that took the dark palette once and kept it
    // would fail the second round.
    for (const bool dark : {true, false}) {
        accessibility.setDarkAppearance(dark);
        for (QMenu* menu : menus) {
            SCOPED_TRACE(menu->title().toStdString());
            // Sent by hand, as the menu is not really popped up. The palette only has to be right
            // by this moment, so a menu may update itself either when the appearance changes or
            // just before it shows.
            Q_EMIT menu->aboutToShow();
            EXPECT_EQ(menu->palette().color(QPalette::Window), AppearanceMenu::look(dark).color(QPalette::Window));
            EXPECT_EQ(menu->palette().color(QPalette::Text), AppearanceMenu::look(dark).color(QPalette::Text));
        }
    }
}

TEST_F(PlayerSettingsTest, AWheelOverASliderOrPickerIsThePagesUnlessTheControlHasTheFocus)
{
    PlayerSettings& w = open();
    w.showPage(SettingsPage::player);
    // A widget has keyboard focus only in the active window, so without this the hasFocus checks
    // further down could not succeed.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* floating = section<FloatingPlayerSettings>();
    auto* lyrics = section<LyricsSettings>();
    auto* artwork = section<ArtworkSettings>();
    ASSERT_TRUE(floating && lyrics && artwork);

    // One notch down, as the window system delivers it; whether the control
    // took it.
    const auto turn = [](QWidget* control) {
        const QPointF at = QRectF(control->rect()).center();
        // Qt counts wheel angles in eighths of a degree, so -120 is 15 degrees, one usual notch,
        // and the negative sign turns it towards the user.
        QWheelEvent event(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(control, &event);
        return event.isAccepted();
    };
    // Both helpers return a function that reads the control afresh on each call, as a string, so
    // that the loop can compare sliders and pickers in the same way.
    const auto slider = [](SettingsSlider* s) { return [s] { return QString::number(s->currentValue()); }; };
    const auto picker = [](QComboBox* box) { return [box] { return box->currentText(); }; };
    const struct {
        const char* name;
        QWidget* control;
        std::function<QString()> value;
    } controls[] = {
        {"saturation", floating->saturationSlider(), slider(floating->saturationSlider())},
        {"frame rate", floating->frameRatePicker(), picker(floating->frameRatePicker())},
        {"lyric size", lyrics->sizeSlider(), slider(lyrics->sizeSlider())},
        {"artwork source", artwork->sourcePicker(), picker(artwork->sourcePicker())},
    };
    // Each control gets the same notch twice, first without focus and then with it. The value read
    // at the start serves both halves, because the first notch must leave it unchanged.
    for (const auto& c : controls) {
        const QString before = c.value();
        EXPECT_FALSE(turn(c.control)) << c.name << ": left for the page to scroll";
        EXPECT_FALSE(c.control->hasFocus()) << c.name << ": a wheel gives no focus";
        EXPECT_EQ(c.value(), before) << c.name;
        EXPECT_TRUE(model.writes.isEmpty()) << c.name;

        c.control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.control->hasFocus()) << c.name;
        EXPECT_TRUE(turn(c.control)) << c.name;
        EXPECT_NE(c.value(), before) << c.name << ": focused, the wheel moves it";
        EXPECT_EQ(model.writes.size(), 1) << c.name;
        // The next control's first half expects no writes and no focus, so both are cleared before
        // moving on.
        model.writes.clear();
        c.control->clearFocus();
    }
}

TEST_F(PlayerSettingsTest, AnOpenInformationPopoverFollowsTheStatus)
{
    PlayerSettings& w = open();
    w.showPage(SettingsPage::player);
    LyricsSettings* lyrics = section<LyricsSettings>();
    ArtworkSettings* artwork = section<ArtworkSettings>();
    ASSERT_TRUE(lyrics && artwork);
    // Has a line break and far more text than "Searching", so the popover cannot show it in the
    // height measured for the short status.
    const QString longer = QStringLiteral(
        "Spicy Lyrics did not answer; LRCLIB found lyrics for this recording.\nTiming: line · 48 timed lines. "
        "Retry checks the current recording again after a connection or matching issue.");
    const struct {
        const char* name;
        SettingsRow* row;
        std::function<void(const QString&)> change;
    } rows[] = {
        {"current song", lyrics->currentSongRow(),
         [&](const QString& text) { model.change(model.diagnosticValue, text); }},
        {"current artwork", artwork->currentArtworkRow(),
         [&](const QString& text) { model.change(model.artworkStatusValue, text); }},
    };
    for (const auto& r : rows) {
        SettingsInformation* info = r.row->information();
        r.change(QStringLiteral("Searching"));
        QTest::mouseClick(info, Qt::LeftButton);
        ASSERT_TRUE(info->presented()) << r.name;
        // The labels are fetched once and reused after each status change, so the popover has to
        // update its existing labels; rebuilding them would leave these pointers dangling. The
        // second one carries the status text.
        const QList<QLabel*> labels = info->popover()->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 2) << r.name;
        const int height = info->popover()->height();

        r.change(longer);
        EXPECT_EQ(labels[1]->text(), longer) << r.name;
        EXPECT_GT(info->popover()->height(), height) << r.name << ": it grows with the text";
        EXPECT_TRUE(info->presented()) << r.name << ": it stays open";
        // A status with angle brackets must appear letter for letter. Read as rich text,
        // "<Spotify>" could be taken for a tag and vanish, hence the plain text check.
        r.change(QStringLiteral("Artwork from <Spotify>"));
        EXPECT_EQ(labels[1]->text(), QStringLiteral("Artwork from <Spotify>")) << r.name;
        EXPECT_EQ(labels[1]->textFormat(), Qt::PlainText) << r.name;
        // A second click on the same button closes the popover, so the next row starts with none
        // open.
        QTest::mouseClick(info, Qt::LeftButton);
        EXPECT_FALSE(info->presented()) << r.name;
    }
}

} // namespace
} // namespace vt
