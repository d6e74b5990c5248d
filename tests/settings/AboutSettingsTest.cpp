// The About page: its version line, every link, and the advanced lyrics
// connection, down to a real gnome-keyring on the test's private bus.

#include "settings/AboutSettings.h"
#include "settings/AdvancedLyricsConnection.h"
#include "settings/PlayerModelSettingsHost.h"
#include "settings/SettingsDisclosure.h"
#include "settings/SettingsLink.h"

#include "core/Endpoints.h"
#include "core/PlatformWording.h"
#include "lyrics/SpicyKeyStore.h"
#include "model/PlayerModel.h"
#include "platform/SecretServiceStore.h"

#include "support/EventLoop.h"
#include "support/FakeSettingsHost.h"
#include "support/GnomeKeyring.h"
#include "support/ManualClock.h"
#include "support/RecordingUrlOpener.h"
#include "support/TempDefaults.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

// Begins with the pk_tst prefix that testEndpoints() sets. The tests type it into the key field
// and then search logs, accessible texts and the defaults file for it, so it has to be a string
// that would not turn up there by chance.
const QString key = QStringLiteral("pk_tst_9Zq0PLmZx7TVHg2sKd");

// Fills in the addresses and key prefixes that the expectations below are written against. A
// change here has to be carried over to them: spicyKeyPrefix appears again in the key field's
// placeholder, and productSite in four of the expected links.
Endpoints testEndpoints()
{
    Endpoints e;
    e.spicyKeyPrefix = QStringLiteral("pk_tst");
    e.spicySecretKeyPrefix = QStringLiteral("sk_tst");
    e.productSite = QUrl(QStringLiteral("https://versetide.example/app/"));
    e.supportEmail = QStringLiteral("help@versetide.example");
    e.spicyDeveloperSite = QUrl(QStringLiteral("https://developer.spicy.example"));
    e.lrclibSite = QUrl(QStringLiteral("https://lrclib.example"));
    e.mediaRemoteAdapterPage = QUrl(QStringLiteral("https://code.example/mediaremote-adapter"));
    return e;
}

// Every message logged while it lives.
class LogCapture {
public:
    // Captures must not overlap: a second one would empty the lines of the first. While one lives,
    // messages are kept here and not passed on to the earlier handler, so they are missing from
    // the test's own output.
    LogCapture()
    {
        // The list is static and outlives each capture, so lines from an earlier test have to go
        // first.
        s_lines.clear();
        // Qt hands back the handler in force until now, which the destructor restores.
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // One string to search in, with messages parted by line breaks; a text split over two messages
    // would not be found.
    QString all() const { return s_lines.join(u'\n'); }

private:
    // Static because Qt takes a plain function pointer, which carries no object; this is also why
    // the lines are kept in a static member.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { s_lines.append(message); }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// Checks the four combinations of a present or absent version and build, then that a real page
// shows the same line. An absent version reads as Development and an absent build as a dash.
TEST(AboutSettingsTest, VersionLineVariants)
{
    using V = AboutSettings::Version;
    EXPECT_EQ(AboutSettings::versionLine(V{QStringLiteral("1.2"), QStringLiteral("7")}),
              QStringLiteral("Version 1.2 · Build 7"));
    EXPECT_EQ(AboutSettings::versionLine(V{std::nullopt, QStringLiteral("7")}),
              QStringLiteral("Version Development · Build 7"));
    EXPECT_EQ(AboutSettings::versionLine(V{QStringLiteral("1.2"), std::nullopt}),
              QStringLiteral("Version 1.2 · Build —"));
    EXPECT_EQ(AboutSettings::versionLine(V{}), QStringLiteral("Version Development · Build —"));

    test::FakeSettingsHost model;
    // The page is given a pointer to this, so it is declared ahead of the page and outlives it.
    const Endpoints e = testEndpoints();
    AboutSettings page({.model = &model, .endpoints = &e});
    // Compared with what the program reports of itself and not with a fixed text, so the test
    // holds whatever version the test binary carries.
    EXPECT_EQ(page.versionLabel()->text(), AboutSettings::versionLine(AboutSettings::applicationVersion()));
    // The version line can be selected and copied; the header's other texts cannot.
    EXPECT_TRUE(page.versionLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Plain text is asked of each label on the page, so that characters such as < are shown and
    // not read as markup. The ban on selecting is checked just for the label whose whole text is
    // the product's name.
    for (QLabel* label : page.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        if (label->text() == QLatin1String("Versetide")) {
            EXPECT_FALSE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        }
    }
    EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("about-info")), nullptr);
    EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("about-credits")), nullptr);
    // Building the page must not send anything to the model.
    EXPECT_TRUE(model.writes.isEmpty());
}

// Clicks the links one after another and compares the opened addresses with the expected ones in
// the same order, then tries single addresses that a link must accept or refuse.
TEST(AboutSettingsTest, EveryLinkOpensItsPage)
{
    test::FakeSettingsHost model;
    test::RecordingUrlOpener urls;
    const Endpoints e = testEndpoints();
    AboutSettings page({.model = &model, .urlOpener = &urls, .endpoints = &e});
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The section starts folded, so it is opened before its dashboard link is clicked below.
    page.lyricsConnection()->disclosure()->setExpanded(true);

    struct Link {
        SettingsLink* link;
        const char* url;
    };
    QList<Link> links = {
        {page.link(QStringLiteral("Open")), "https://versetide.example/app/release-notes/"},
        {page.link(QStringLiteral("Guide")), "https://versetide.example/app/install/"},
        {page.link(QStringLiteral("Contact support")), "mailto:help@versetide.example"},
        {page.link(QStringLiteral("Read")), "https://versetide.example/app/privacy/"},
        {page.link(QStringLiteral("Documentation ↗")), "https://developer.spicy.example/docs"},
        {page.link(QStringLiteral("Website ↗")), "https://lrclib.example"},
    };
    // The desktop build contains no MediaRemote adapter to link to.
    if constexpr (PlatformWording::macWording) {
        // The wording flag is a compile-time constant, so a build checks one of the two cases:
        // seven links on the page with the adapter's, or six and a null pointer for its title.
        links.append({page.link(QStringLiteral("License and source ↗")), "https://code.example/mediaremote-adapter"});
    } else {
        EXPECT_EQ(page.link(QStringLiteral("License and source ↗")), nullptr);
    }
    // Compared before the dashboard link is appended, because links() covers the page's own links
    // and not the one inside the lyrics section.
    EXPECT_EQ(page.links().size(), links.size());
    links.append({page.lyricsConnection()->dashboardLink(), "https://developer.spicy.example/dashboard/applications"});
    QStringList expected;
    for (const Link& l : links) {
        // A title that matches no link gives a null pointer, so this has to stop the test before
        // the pointer is used.
        ASSERT_NE(l.link, nullptr) << l.url;
        ASSERT_TRUE(l.link->isEnabled()) << l.url;
        QTest::mouseClick(l.link, Qt::LeftButton);
        expected.append(QString::fromUtf8(l.url));
    }
    QStringList opened;
    for (const QUrl& url : urls.opened()) {
        opened.append(url.toString());
    }
    // One comparison of the whole lists finds a wrong address, a click that opened nothing, a
    // click that opened two pages and a wrong order.
    EXPECT_EQ(opened, expected);

    // Unconfigured, or not https: the link stays disabled and opens nothing.
    const struct {
        QUrl url;
        bool openable;
    } cases[] = {
        {QUrl(), false},
        {QUrl(QStringLiteral("http://versetide.example/")), false},
        {QUrl(QStringLiteral("https:///nohost")), false},
        {QUrl(QStringLiteral("file:///etc/passwd")), false},
        {QUrl(QStringLiteral("mailto:a@b.example?body=x")), false},
        {SettingsLink::mail(QStringLiteral("a@b.example?cc=c@d")), false},
        {SettingsLink::mail(QStringLiteral("a@b.example")), true},
        {QUrl(QStringLiteral("https://ok.example/x")), true},
    };
    for (const auto& c : cases) {
        SettingsLink link(QStringLiteral("Open"), c.url, &urls);
        EXPECT_EQ(link.isEnabled(), c.openable) << c.url.toString().toStdString();
        // A disabled link says why, on hover and to a screen reader.
        EXPECT_EQ(link.toolTip().contains(SettingsLink::unavailable()), !c.openable) << c.url.toString().toStdString();
        // The description has to be exactly the sentence, whereas the tooltip may hold more text
        // around it.
        EXPECT_EQ(link.accessibleDescription() == SettingsLink::unavailable(), !c.openable);
    }
    // Endpoints left at their defaults: the links are still on the page and can be found by title,
    // but they are disabled.
    const Endpoints none;
    AboutSettings bare({.model = &model, .urlOpener = &urls, .endpoints = &none});
    for (const QString& title : {QStringLiteral("Read"), QStringLiteral("Contact support")}) {
        SettingsLink* link = bare.link(title);
        EXPECT_FALSE(link->isEnabled());
        EXPECT_TRUE(link->toolTip().contains(SettingsLink::unavailable())) << title.toStdString();
    }
}

// Renders the same link from a configured page and from one without endpoints, and judges by the
// pixels, since a style could go on painting a disabled link in the accent colour.
TEST(AboutSettingsTest, ALinkThatCannotOpenReadsAsDisabledText)
{
    test::FakeSettingsHost model;
    test::RecordingUrlOpener urls;
    const Endpoints e = testEndpoints();
    const Endpoints none;
    AboutSettings configured({.model = &model, .urlOpener = &urls, .endpoints = &e});
    AboutSettings bare({.model = &model, .urlOpener = &urls, .endpoints = &none});
    // The hue of the link's most strongly drawn pixel over white, and its grey.
    const auto ink = [](SettingsLink* link) {
        // The pages are not shown in this test, so the link is given its preferred size here
        // before it is drawn.
        link->resize(link->sizeHint());
        QImage image(link->size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels. White is also the start value of the search, so a
        // link that draws nothing yields white and fails the checks below.
        image.fill(Qt::white);
        link->render(&image);
        QColor strongest = Qt::white;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Smoothed glyph edges are mixed with the white ground and come out lighter, so
                // the darkest pixel is the one nearest to the text's true colour.
                if (qGray(image.pixel(x, y)) < qGray(strongest.rgb())) {
                    strongest = image.pixelColor(x, y);
                }
            }
        }
        return strongest;
    };
    const QColor enabled = ink(configured.link(QStringLiteral("Read")));
    EXPECT_GT(enabled.blue() - enabled.red(), 80) << "an openable link is the accent blue";
    SettingsLink* disabled = bare.link(QStringLiteral("Read"));
    ASSERT_FALSE(disabled->isEnabled());
    const QColor text = ink(disabled);
    EXPECT_LE(std::abs(text.blue() - text.red()), 8) << "grey, no faint blue";
    // White would pass the grey test above, with a difference of 0 between blue and red; its grey
    // of 255 fails here.
    EXPECT_LT(qGray(text.rgb()), 200) << "readable";
    EXPECT_NE(disabled->cursor().shape(), Qt::PointingHandCursor);
}

// Drives the section against a fake host that records what it is told. Both fields follow one
// pattern: the button waits for text, a click hands the text on, and the field is emptied, which
// disables the button again.
TEST(AdvancedLyricsConnectionTest, FieldsHandTheirTextToTheModelAndEmpty)
{
    test::FakeSettingsHost model;
    const Endpoints e = testEndpoints();
    AdvancedLyricsConnection section({.model = &model, .endpoints = &e});
    EXPECT_FALSE(section.disclosure()->isExpanded());
    EXPECT_EQ(section.keyField()->placeholderText(), QStringLiteral("Publishable key (pk_tst…)"));
    EXPECT_EQ(section.trackLinkField()->placeholderText(), QStringLiteral("Exact Spotify track link (optional)"));

    // Save waits for text; one space is text, and the model trims it.
    EXPECT_FALSE(section.saveButton()->isEnabled());
    QTest::keyClicks(section.keyField(), QStringLiteral(" "));
    ASSERT_TRUE(section.saveButton()->isEnabled());
    section.saveButton()->click();
    // The host receives the space as typed, which shows that the section itself does not trim.
    EXPECT_EQ(model.savedKeys, QStringList{QStringLiteral(" ")});
    EXPECT_TRUE(section.keyField()->text().isEmpty());
    EXPECT_FALSE(section.saveButton()->isEnabled());

    // The stored state shows the lock and the remove button.
    EXPECT_TRUE(section.storedLabel()->isHidden());
    // The section is not shown in this test, so isVisible() would be false for its children
    // whatever their state. isHidden() tells whether the widget itself was hidden.
    EXPECT_TRUE(section.removeButton()->isHidden());
    model.change(model.spicyKeySavedValue, true);
    EXPECT_FALSE(section.storedLabel()->isHidden());
    section.removeButton()->click();
    // The fake records a write as name=value; removing takes no value, so nothing follows the
    // sign.
    EXPECT_EQ(model.writes.last(), QStringLiteral("removeSpicyKey="));

    // The track link needs a song and text.
    QTest::keyClicks(section.trackLinkField(), QStringLiteral("https://open.spotify.com/track/abc"));
    EXPECT_FALSE(section.useLinkButton()->isEnabled()) << "no song";
    // A default snapshot is enough: what counts is that the optional holds one, not what the song
    // is.
    model.change(model.snapshotValue, std::optional<MusicSnapshot>(MusicSnapshot{}));
    ASSERT_TRUE(section.useLinkButton()->isEnabled());
    section.useLinkButton()->click();
    EXPECT_EQ(model.writes.last(), QStringLiteral("setSpicyTrackLink=https://open.spotify.com/track/abc"));
    EXPECT_TRUE(section.trackLinkField()->text().isEmpty());
    EXPECT_FALSE(section.useLinkButton()->isEnabled());

    // With the program's own backend in use, only the track link is offered.
    EXPECT_FALSE(section.keyBlock()->isHidden());
    model.change(model.usesLyricsBackendValue, true);
    EXPECT_TRUE(section.keyBlock()->isHidden());
    EXPECT_FALSE(section.trackLinkField()->isHidden());
}

// Follows a typed key through the places where it could come to light: the displayed text, the
// accessible texts, the window title, the undo history, the fake's list of writes and the log.
TEST(AdvancedLyricsConnectionTest, TheKeyIsNeverShownNamedOrLogged)
{
    test::FakeSettingsHost model;
    const Endpoints e = testEndpoints();
    AdvancedLyricsConnection section({.model = &model, .endpoints = &e});
    section.setWindowTitle(QStringLiteral("Versetide Settings"));
    section.disclosure()->setExpanded(true);
    section.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
    // Installed once the window is up, so the capture covers the typing and the saving and leaves
    // out messages from showing the window.
    LogCapture log;
    QLineEdit* field = section.keyField();
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(field->inputMethodHints() & Qt::ImhSensitiveData);
    EXPECT_TRUE(field->inputMethodHints() & Qt::ImhHiddenText);
    EXPECT_TRUE(field->inputMethodHints() & Qt::ImhNoPredictiveText);
    QTest::keyClicks(field, key);
    EXPECT_NE(field->displayText(), key);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(accessible, nullptr);
    for (QAccessible::Text role : {QAccessible::Name, QAccessible::Value, QAccessible::Description}) {
        EXPECT_FALSE(accessible->text(role).contains(key)) << role;
    }
    // Assistive technology can also read a field by character range, which is a second way to its
    // content beside the Value text, so the whole range is asked for.
    if (QAccessibleTextInterface* text = accessible->textInterface()) {
        EXPECT_FALSE(text->text(0, text->characterCount()).contains(key));
    }
    EXPECT_FALSE(section.windowTitle().contains(key));

    section.saveButton()->click();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(field->isUndoAvailable()) << "the key cannot come back into the field";
    EXPECT_EQ(model.savedKeys, QStringList{key});
    // The fake keeps saved keys in a list of their own, so the general list of writes must not
    // hold the key.
    EXPECT_FALSE(model.writes.join(u' ').contains(key));
    EXPECT_FALSE(log.all().contains(key));
}

// The real model over a real Secret Service.
struct KeyringModel {
    // The services are lambdas that capture this, so the object has to stay where it was built.
    // They tie the model's reading, saving and removing of the key to the one SpicyKeyStore.
    KeyringModel() : keys(defaults.defaults(), store, endpoints)
    {
        endpoints = testEndpoints();
        PlayerServices services;
        services.readSpicyKey = [this] { return keys.read(); };
        services.saveSpicyKey = [this](const QString& text) { keys.save(text); };
        services.removeSpicyKey = [this] { keys.remove(); };
        model = std::make_unique<PlayerModel>(std::move(services), defaults.defaults(), clock);
        host = std::make_unique<PlayerModelSettingsHost>(*model);
    }

    // The order of the members matters: keys is built from defaults, store and endpoints, and host
    // from the model. Destruction runs the other way, so each goes before what it was built from.
    test::TempDefaults defaults;
    test::ManualClock clock;
    Endpoints endpoints;
    SecretServiceStore store;
    SpicyKeyStore keys;
    std::unique_ptr<PlayerModel> model;
    std::unique_ptr<PlayerModelSettingsHost> host;
};

// Saves and removes the key through the section with a running keyring daemon behind it, and
// checks the widgets, the model's status, the store and the defaults file after both steps.
TEST(AdvancedLyricsConnectionTest, SavingAndRemovingTheKeyInGnomeKeyring)
{
    test::GnomeKeyring keyring;
    // Started before the model is built, so the service is on the bus by the time the store is
    // used.
    ASSERT_TRUE(keyring.start()) << keyring.error().toStdString();
    KeyringModel f;
    LogCapture log;
    AdvancedLyricsConnection section({.model = f.host.get(), .endpoints = &f.endpoints});

    // The key is typed with blanks around it, and the store must give back the bare key below.
    QTest::keyClicks(section.keyField(), QStringLiteral("  ") + key + QStringLiteral("\t"));
    section.saveButton()->click();
    EXPECT_TRUE(section.keyField()->text().isEmpty());
    // Saving finishes later, in the event loop, though the field above is already empty by then.
    ASSERT_TRUE(test::pumpUntil([&] { return f.model->spicyKeySaved(); }));
    // The section follows the model a little later, so it gets its own wait. The result is dropped
    // because the expectation after it reports a failure.
    test::pumpUntil([&] { return !section.storedLabel()->isHidden(); }, 2000);
    EXPECT_FALSE(section.storedLabel()->isHidden());
    EXPECT_FALSE(section.removeButton()->isHidden());
    EXPECT_EQ(f.model->spicyStatus(), QStringLiteral("Key saved securely. Testing on the current track…"));
    EXPECT_EQ(f.keys.read(), key) << "stored trimmed";
    // The key belongs in the keyring; the settings file, searched as raw bytes, must not hold a
    // copy.
    EXPECT_FALSE(f.defaults.fileContents().contains(key.toUtf8()));

    section.removeButton()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !f.model->spicyKeySaved(); }));
    test::pumpUntil([&] { return section.storedLabel()->isHidden(); }, 2000);
    EXPECT_TRUE(section.storedLabel()->isHidden());
    EXPECT_EQ(f.model->spicyStatus(), QStringLiteral("Key removed."));
    // An empty optional means that nothing is stored, which differs from a stored empty text.
    EXPECT_EQ(f.keys.read(), std::nullopt);
    EXPECT_FALSE(log.all().contains(key));
}

TEST(AdvancedLyricsConnectionTest, WithoutASecretServiceSavingFailsWithTheStoresSentence)
{
    // No keyring daemon on this test's own bus.
    KeyringModel f;
    AdvancedLyricsConnection section({.model = f.host.get(), .endpoints = &f.endpoints});
    // The failure's wording belongs to the store, so the wait below looks for a status that
    // differs from this one and not for a fixed sentence.
    const QString before = f.model->spicyStatus();
    QTest::keyClicks(section.keyField(), key);
    section.saveButton()->click();
    // The field is emptied although the save fails, so the user has to enter the key again.
    EXPECT_TRUE(section.keyField()->text().isEmpty());
    ASSERT_TRUE(test::pumpUntil([&] { return f.model->spicyStatus() != before; }));
    EXPECT_FALSE(f.model->spicyKeySaved());
    EXPECT_TRUE(section.storedLabel()->isHidden());
    EXPECT_FALSE(f.model->spicyStatus().contains(key));
    EXPECT_FALSE(f.defaults.fileContents().contains(key.toUtf8()));
}

} // namespace
} // namespace vt
