/*
 * Shows whether playback comes through the local Spotifast bridge, opens the application and
 * explains the setup. The status and the Open button are worked out afresh in sync, which runs at
 * construction, on each change of the settings model and whenever the card is shown. Opening
 * starts from the desktop entry the workspace finds and uses the launcher from the services, or
 * launchDesktopEntry when there is none. The setup popover is built on request and followed
 * through a guarded pointer.
 */
#include "SpotifastConnectionSettings.h"

#include "SettingsAppearance.h"
#include "SettingsCard.h"
#include "SettingsChoices.h"
#include "SettingsDisclosure.h"
#include "SettingsGlyphButton.h"
#include "SettingsHost.h"
#include "SettingsInstalledAppIcon.h"
#include "SettingsLook.h"
#include "SettingsPopover.h"
#include "SettingsText.h"

#include "core/PlatformWording.h"
#include "platform/PlayerIdentity.h"
#include "platform/Workspace.h"
#include "playback/SpotifastBridge.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QVBoxLayout>

namespace vt {

// A missing path or a directory gives false before anything is started. True means only that the
// launcher process began: startDetached does not wait, so a later failure of that process is not
// reported here.
bool launchDesktopEntry(const QString& path, const QString& program)
{
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    return QProcess::startDetached(program, {QStringLiteral("launch"), path});
}

// The width is not set here; showSetup passes fixedWidth to the popover that holds this widget.
SpotifastSetupHelp::SpotifastSetupHelp(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(SettingsText::label(QStringLiteral("Connect Spotifast"), 13, QFont::DemiBold));
    layout->addWidget(SettingsText::label(PlatformWording::spotifastHelpSteps(), 12, QFont::Normal, true));
    QLabel* matching = SettingsText::label(PlatformWording::spotifastHelpMatching(), 12, QFont::Normal, true);
    SettingsText::makeSecondary(matching);
    layout->addWidget(matching);
}

// The snapshot's source identifier decides. No snapshot and a snapshot from another player give
// the same waiting text.
QString SpotifastConnectionSettings::statusText(const std::optional<MusicSnapshot>& snapshot)
{
    if (snapshot && snapshot->sourceBundleIdentifier == SpotifastBridge::pseudoBundleIdentifier()) {
        return QStringLiteral("Connected · local playback active");
    }
    return QStringLiteral("Automatic local connection when Spotifast plays music");
}

SpotifastConnectionSettings::SpotifastConnectionSettings(const SettingsServices& services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    // m_services is this card's own copy, so the caller's services stay unchanged. The fallback
    // must come before the icon and sync, because installedApplication uses the workspace without
    // a null check.
    if (!m_services.workspace) {
        m_services.workspace = &Workspace::system();
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(QStringLiteral("Spotifast"));
    layout->addWidget(group);

    auto* line = new QWidget;
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->setSpacing(16);
    lineLayout->addWidget(new SettingsInstalledAppIcon(QStringLiteral("Spotifast"), QStringLiteral("play.rectangle"),
                                                       m_services.workspace),
                          0, Qt::AlignVCenter);
    auto* texts = new QWidget;
    auto* textLayout = new QVBoxLayout(texts);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(6);
    auto* title = new QWidget;
    auto* titleLayout = new QHBoxLayout(title);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(8);
    titleLayout->addWidget(SettingsText::label(QStringLiteral("Spotifast"), 13, QFont::DemiBold));
    // The "i" beside the card's name: a 16-point glyph in a 28-point square.
    m_information = new SettingsGlyphButton(QStringLiteral("info.circle"), 28, 16);
    m_information->setToolTip(SettingsText::toolTip(QStringLiteral("How to connect Spotifast")));
    m_information->setAccessibleName(QStringLiteral("How to connect Spotifast"));
    titleLayout->addWidget(m_information);
    titleLayout->addStretch(1);
    textLayout->addWidget(title);
    m_status = SettingsText::label(QString(), 12, QFont::Normal, true);
    SettingsText::makeSecondary(m_status);
    textLayout->addWidget(m_status);
    // The stretch gives the texts all spare width, which keeps the Open button at the right edge.
    lineLayout->addWidget(texts, 1, Qt::AlignVCenter);
    m_open = new SettingsActionButton(QStringLiteral("Open"));
    lineLayout->addWidget(m_open, 0, Qt::AlignVCenter);
    group->addWidget(line);

    m_setup = SettingsDisclosure::withNote(QStringLiteral("Spotifast setup"), PlatformWording::spotifastSetupNote(), 8);
    group->addWidget(m_setup);

    connect(m_information, &QAbstractButton::clicked, this, &SpotifastConnectionSettings::showSetup);
    connect(m_open, &QAbstractButton::clicked, this, &SpotifastConnectionSettings::open);
    // The model is optional. Without one the status stays at the waiting text, and sync runs only
    // at construction and on show.
    if (m_services.model) {
        connect(m_services.model, &SettingsHost::changed, this, &SpotifastConnectionSettings::sync);
    }
    sync();
}

SpotifastConnectionSettings::~SpotifastConnectionSettings()
{
    // An open popover goes with its card. If it has already been deleted the guarded pointer is
    // null, and deleting null has no effect.
    delete m_popover;
}

std::optional<QUrl> SpotifastConnectionSettings::installedApplication() const
{
    return m_services.workspace->applicationURL(PlayerIdentity::spotifastApplication);
}

void SpotifastConnectionSettings::sync()
{
    // Stands in for the snapshot when there is no model, so statusText sees an empty one.
    static const std::optional<MusicSnapshot> none;
    m_status->setText(statusText(m_services.model ? m_services.model->snapshot() : none));
    // The button is enabled only while the workspace finds an entry for the application.
    m_open->setEnabled(installedApplication().has_value());
}

// No signal connected here tells of an application being installed or removed, so each showing
// looks again and corrects the Open button.
void SpotifastConnectionSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    sync();
}

// Allows one popover at a time: a click while it exists does nothing. Closing only schedules its
// deletion, so m_popover and showingSetup() still report it until the event loop has deleted it.
void SpotifastConnectionSettings::showSetup()
{
    if (m_popover) {
        return;
    }
    auto* popover = new SettingsPopover(m_information, SpotifastSetupHelp::fixedWidth);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SpotifastSetupHelp);
    // The popover is itself the sender of closed, hence deleteLater, which waits until its own
    // code has returned. m_popover then becomes null by itself.
    connect(popover, &SettingsPopover::closed, popover, &QObject::deleteLater);
    m_popover = popover;
    popover->open();
}

void SpotifastConnectionSettings::open()
{
    // Looked up again: the application may have gone since the card showed.
    const std::optional<QUrl> entry = installedApplication();
    // Both launchers take a file path, so a URL that is not a local file is ignored.
    if (!entry || !entry->isLocalFile()) {
        return;
    }
    // A launcher supplied with the services replaces the desktop launch entirely.
    if (m_services.launchApplication) {
        m_services.launchApplication(entry->toLocalFile());
    } else {
        launchDesktopEntry(entry->toLocalFile());
    }
}

} // namespace vt
