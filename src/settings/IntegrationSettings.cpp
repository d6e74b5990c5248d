/*
 * Lays out a fixed column of cards that describe how music services connect, and shows in the last
 * one what feeds the player now. Cards are built once in the constructor; afterwards sync()
 * touches only the last card, turning the model's snapshot into a connection line and a note on
 * controls. It runs once at the end of construction and again whenever the model reports a change.
 * The page also works without a model, and then describes an empty snapshot.
 */
#include "IntegrationSettings.h"

#include "SettingsCard.h"
#include "SettingsHost.h"
#include "SettingsInstalledAppIcon.h"
#include "SettingsRow.h"
#include "SettingsSwitch.h"
#include "SettingsText.h"
#include "SpotifastConnectionSettings.h"
#include "SpotifyConnectionSettings.h"

#include "core/PlatformWording.h"
#include "playback/PlayerCompatibility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vt {

SettingsServiceSummary::SettingsServiceSummary(const QString& name, const QString& symbol, const QString& detail,
                                               const Workspace* workspace, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(12);
    // Top alignment keeps the icon level with the name when the text column grows taller; the
    // stretch of 1 below gives that column the remaining width.
    layout->addWidget(new SettingsInstalledAppIcon(name, symbol, workspace), 0, Qt::AlignTop);
    auto* texts = new QWidget;
    auto* textLayout = new QVBoxLayout(texts);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(5);
    textLayout->addWidget(SettingsText::label(name, 13, QFont::DemiBold));
    QLabel* line = SettingsText::label(detail, 12, QFont::Normal, true);
    SettingsText::makeSecondary(line);
    textLayout->addWidget(line);
    layout->addWidget(texts, 1, Qt::AlignTop);
}

// Each name serves as card title, object name and summary text, and one is compared when the icon
// is chosen. Changing a string here therefore changes all of these.
QStringList IntegrationSettings::nowPlayingServices()
{
    return {QStringLiteral("YouTube Music"), QStringLiteral("Kaset"), QStringLiteral("Amazon Music"),
            QStringLiteral("Tidal"), QStringLiteral("Deezer")};
}

IntegrationSettings::IntegrationSettings(const SettingsServices& services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(26);
    const Workspace* workspace = services.workspace;

    auto* choose = new SettingsGroup(QStringLiteral("Choose your connection"));
    choose->addWidget(SettingsText::note(PlatformWording::connectionChoiceNote()));
    choose->addWidget(SettingsText::note(QStringLiteral(
        "Choose Automatic in General and pause other players when switching services. Available controls vary by app "
        "and browser.")));
    addCard(choose);

    auto* music = new SettingsGroup(QStringLiteral("Apple Music"));
    music->addWidget(new SettingsServiceSummary(QStringLiteral("Apple Music"), QStringLiteral("music.note"),
                                                PlatformWording::directConnectionDetail(), workspace));
    addCard(music);

    auto* spotify = new SettingsGroup(QStringLiteral("Spotify"));
    if (services.spotifyAccount) {
        m_spotify = new SpotifyConnectionSettings(*services.spotifyAccount, workspace);
        spotify->addWidget(m_spotify);
    } else {
        // Without an account the card still appears, with a blank detail line, and m_spotify stays
        // null, so callers of spotify() must check it.
        spotify->addWidget(
            new SettingsServiceSummary(QStringLiteral("Spotify"), QStringLiteral("music.note"), QString(), workspace));
    }
    addCard(spotify);

    // This widget is added as a card by itself, with no group around it.
    m_spotifast = new SpotifastConnectionSettings(services);
    addCard(m_spotifast);

    for (const QString& name : nowPlayingServices()) {
        auto* card = new SettingsGroup(name);
        // Lets findChild() locate a card by its service name.
        card->setObjectName(name);
        // "YouTube Music" gets play.rectangle; the others, such as "Tidal", get music.note.
        const QString symbol =
            name == QLatin1String("YouTube Music") ? QStringLiteral("play.rectangle") : QStringLiteral("music.note");
        card->addWidget(
            new SettingsServiceSummary(name, symbol, PlatformWording::nowPlayingServiceDetail(), workspace));
        addCard(card);
    }

    auto* nowPlaying = new SettingsGroup(PlatformWording::nowPlayingCardTitle());
    nowPlaying->addWidget(new SettingsServiceSummary(
        PlatformWording::nowPlayingName(), QStringLiteral("waveform"),
        QStringLiteral("Automatic fallback for apps and browsers sharing a media session. Pause other players to "
                       "choose the active source."),
        workspace));
    nowPlaying->addWidget(new SettingsDivider);
    m_currentConnection = new SettingsRow(QStringLiteral("Current connection"), QString());
    nowPlaying->addWidget(m_currentConnection);
    m_controls = SettingsText::note(QString());
    nowPlaying->addWidget(m_controls);
    nowPlaying->addWidget(SettingsText::note(PlatformWording::serviceSupportNote()));
    // With five names in the loop above, this is the tenth card.
    addCard(nowPlaying);

    if (services.model) {
        connect(services.model, &SettingsHost::changed, this, &IntegrationSettings::sync);
    }
    sync();
}

// Needs the page's layout to be installed already, since layout() is used unchecked. The layout
// makes the page the card's parent, so m_cards only refers to cards and does not own them.
void IntegrationSettings::addCard(QWidget* card)
{
    m_cards.append(card);
    layout()->addWidget(card);
}

void IntegrationSettings::sync()
{
    // A static empty value gives the reference below something lasting to bind to when there is no
    // model.
    static const std::optional<MusicSnapshot> none;
    const std::optional<MusicSnapshot>& snapshot = m_services.model ? m_services.model->snapshot() : none;
    m_currentConnection->setDetail(PlayerCompatibility::connectionDescription(snapshot));
    m_controls->setText(PlayerCompatibility::controlDescription(snapshot));
}

} // namespace vt
