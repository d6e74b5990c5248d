/*
 * Builds the whole page once, in the constructor, from top to bottom: a header card, a heading,
 * then titled groups of rows in one vertical layout. Wording that depends on the platform comes
 * from PlatformWording and addresses from the endpoints in the services. Links made here go
 * through addLink(), which records them so that link() can find them later by their text.
 */
#include "AboutSettings.h"

#include "AdvancedLyricsConnection.h"
#include "SettingsAppearance.h"
#include "SettingsCard.h"
#include "SettingsLink.h"
#include "SettingsRow.h"
#include "SettingsSidebarIcon.h"
#include "SettingsSwitch.h"
#include "SettingsText.h"

#include "BuildVersion.h"
#include "core/Endpoints.h"
#include "core/PlatformWording.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace vt {

// Only an unset value is replaced: no version with build 7 gives "Version Development · Build 7".
// A string that is set but empty would leave a gap, so applicationVersion() leaves empty ones
// unset.
QString AboutSettings::versionLine(const Version& version)
{
    return QStringLiteral("Version ") + version.shortVersion.value_or(QStringLiteral("Development"))
        + QStringLiteral(" · Build ") + version.build.value_or(QStringLiteral("—"));
}

AboutSettings::Version AboutSettings::applicationVersion()
{
    Version version;
    const QString shortVersion = QCoreApplication::applicationVersion();
    if (!shortVersion.isEmpty()) {
        version.shortVersion = shortVersion;
    }
    const QString build = QString::fromUtf8(VT_BUILD_NUMBER);
    if (!build.isEmpty()) {
        version.build = build;
    }
    return version;
}

// Called inside the arguments of a new row, so one call both records the link and hands it on to
// be placed. m_links keeps plain pointers in order of creation and does not own them.
SettingsLink* AboutSettings::addLink(const QString& title, const QUrl& url, UrlOpener* opener)
{
    auto* out = new SettingsLink(title, url, opener);
    m_links.append(out);
    return out;
}

// Compares the whole text, arrow included, and returns the first match: for a link reading
// "Website ↗", asking for "Website" gives null. Two links with the same text would leave the
// second unreachable.
SettingsLink* AboutSettings::link(const QString& title) const
{
    for (SettingsLink* candidate : m_links) {
        if (candidate->text() == title) {
            return candidate;
        }
    }
    return nullptr;
}

// services.model must be set although nothing here touches it directly: the lyrics panel made
// below calls it while being built. The endpoints may be null.
AboutSettings::AboutSettings(const SettingsServices& services, QWidget* parent) : QWidget(parent)
{
    const Endpoints& endpoints = services.endpoints ? *services.endpoints : Endpoints::shipped();
    UrlOpener* opener = services.urlOpener;
    // With this page as the layout's parent, widgets added to it become the page's children and
    // are deleted with it, so they are created without a parent.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(26);

    auto* header = new SettingsCard;
    header->contentLayout()->setSpacing(12);
    header->contentLayout()->addWidget(new SettingsSidebarIcon(SettingsPage::about, 52), 0, Qt::AlignHCenter);
    QLabel* name = SettingsText::label(QStringLiteral("Versetide"), 25, QFont::Bold);
    // The label's font is copied, tightened by half a pixel per letter and set back, which keeps
    // the size and weight chosen above.
    QFont nameFont = name->font();
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    name->setFont(nameFont);
    header->contentLayout()->addWidget(name, 0, Qt::AlignHCenter);
    QLabel* motto = SettingsText::label(QStringLiteral("Your music. Your space."), 13);
    SettingsText::makeSecondary(motto);
    header->contentLayout()->addWidget(motto, 0, Qt::AlignHCenter);
    m_version = SettingsText::label(versionLine(applicationVersion()), 12);
    SettingsText::makeSecondary(m_version);
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    header->contentLayout()->addWidget(m_version, 0, Qt::AlignHCenter);
    layout->addWidget(header);

    auto* heading = new SettingsSectionHeading(QStringLiteral("App information"),
                                               QStringLiteral("Updates, support and the services behind Versetide"));
    heading->setObjectName(QStringLiteral("about-info"));
    layout->addWidget(heading);

    auto* software = new SettingsGroup(QStringLiteral("Software and support"));
    QLabel* distribution = SettingsText::label(PlatformWording::distributionValue(), 12);
    SettingsText::makeSecondary(distribution);
    software->addWidget(
        new SettingsRow(QStringLiteral("Distribution"), PlatformWording::distributionDetail(), distribution));
    software->addWidget(new SettingsDivider);
    software->addWidget(
        new SettingsRow(QStringLiteral("Release notes"), std::nullopt,
                        addLink(QStringLiteral("Open"),
                                SettingsLink::page(endpoints.productSite, QStringLiteral("/release-notes/")), opener)));
    software->addWidget(new SettingsDivider);
    software->addWidget(
        new SettingsRow(QStringLiteral("Installation and updates"), std::nullopt,
                        addLink(QStringLiteral("Guide"),
                                SettingsLink::page(endpoints.productSite, QStringLiteral("/install/")), opener)));
    software->addWidget(new SettingsDivider);
    software->addWidget(new SettingsRow(
        QStringLiteral("Get help"), std::nullopt,
        addLink(QStringLiteral("Contact support"), SettingsLink::mail(endpoints.supportEmail), opener)));
    layout->addWidget(software);

    auto* privacy = new SettingsGroup(QStringLiteral("Privacy"));
    privacy->addWidget(
        new SettingsRow(QStringLiteral("Privacy policy"), std::nullopt,
                        addLink(QStringLiteral("Read"),
                                SettingsLink::page(endpoints.productSite, QStringLiteral("/privacy/")), opener)));
    layout->addWidget(privacy);

    auto* companion = new SettingsGroup(QStringLiteral("A companion, not another music player"));
    companion->addWidget(SettingsText::note(QStringLiteral(
        "Versetide displays available lyrics, artwork and playback controls. Music continues playing in your chosen "
        "app. Lyrics and timing vary by recording and provider.")));
    companion->addWidget(new SettingsDivider);
    layout->addWidget(companion);

    // Draws nothing but still counts as an item in the layout. The spacing of 26 applies on both
    // sides of it, so the groups around it stand 26 + 0 + 26 = 52 pixels apart; hiding or removing
    // it would close that to 26.
    auto* credits = new QWidget;
    credits->setObjectName(QStringLiteral("about-credits"));
    credits->setFixedHeight(0);
    layout->addWidget(credits);

    // Spicy Lyrics is asked through the lyrics backend, or with a stored key
    // directly: a build with neither address never asks it.
    const bool spicyConfigured =
        Endpoints::isUsableBase(endpoints.lyricsBackend) || Endpoints::isUsableBase(endpoints.spicyApi);
    // Both rows take their wording from the same flag, so they agree on whether Spicy Lyrics is
    // configured.
    auto* sources = new SettingsGroup(QStringLiteral("Lyrics sources"));
    sources->addWidget(
        new SettingsRow(QStringLiteral("Spicy Lyrics"), PlatformWording::spicyLyricsSourceDetail(spicyConfigured),
                        addLink(QStringLiteral("Documentation ↗"),
                                SettingsLink::page(endpoints.spicyDeveloperSite, QStringLiteral("/docs")), opener)));
    sources->addWidget(new SettingsDivider);
    sources->addWidget(new SettingsRow(QStringLiteral("LRCLIB"), PlatformWording::lrclibSourceDetail(spicyConfigured),
                                       addLink(QStringLiteral("Website ↗"), endpoints.lrclibSite, opener)));
    layout->addWidget(sources);

    auto* connection = new SettingsGroup(QStringLiteral("Lyrics connection"));
    connection->addWidget(SettingsText::note(QStringLiteral(
        "Lyrics connect automatically. Availability and timing vary by recording; a provider account or personal key "
        "is optional.")));
    // The panel makes its own dashboard link, which is therefore not among this page's links().
    m_connection = new AdvancedLyricsConnection(services);
    connection->addWidget(m_connection);
    layout->addWidget(connection);

    auto* artwork = new SettingsGroup(QStringLiteral("Artwork and playback"));
    artwork->addWidget(new SettingsRow(QStringLiteral("Artwork sources"), PlatformWording::artworkSourcesDetail()));
    artwork->addWidget(new SettingsDivider);
    // The desktop build reads MPRIS itself and ships no adapter to link to.
    SettingsLink* adapterLink = nullptr;
    // Where macWording is false the row below is still added, with a null link, and links() holds
    // six entries instead of seven.
    if constexpr (PlatformWording::macWording) {
        adapterLink = addLink(QStringLiteral("License and source ↗"), endpoints.mediaRemoteAdapterPage, opener);
    }
    artwork->addWidget(new SettingsRow(PlatformWording::mediaRemoteAdapterTitle(),
                                       PlatformWording::mediaRemoteAdapterDetail(), adapterLink));
    artwork->addWidget(new SettingsDivider);
    artwork->addWidget(SettingsText::note(PlatformWording::privacyNote()));
    layout->addWidget(artwork);
}

} // namespace vt
