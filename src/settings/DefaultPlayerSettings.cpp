/*
 * Builds the player card, writes the user's choices to the model and runs permission requests for
 * controlling a player. Choices and the integration switch follow a loop: a click changes the
 * model, and its changed signal runs sync, which refreshes the controls. A permission request is a
 * coroutine that first checks on a worker whether the player runs, then waits for permission, and
 * finally enables integration or shows the failure. Two flags, one for each wait, keep a second
 * request from starting. The coroutine can outlive the card, so it looks at the card again after
 * each wait.
 */
#include "DefaultPlayerSettings.h"

#include "SettingsCard.h"
#include "SettingsChoices.h"
#include "SettingsHost.h"
#include "SettingsLook.h"
#include "SettingsRow.h"
#include "SettingsSwitch.h"
#include "SettingsText.h"

#include "core/ExecutorCall.h"
#include "core/Logging.h"
#include "core/PlatformWording.h"
#include "platform/PlayerIdentity.h"
#include "platform/UrlOpener.h"
#include "platform/Workspace.h"
#include "playback/AutomationError.h"
#include "raster/SymbolImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vt {

namespace {

using Player = NativePlayerAutomation::Player;

// "Enabled" beside a check mark, in the secondary grey.
class EnabledBadge : public QWidget {
public:
    EnabledBadge()
    {
        auto* layout = new QHBoxLayout(this);
        // The left margin of 20 leaves room for the 15 pixel check mark that paintEvent draws,
        // with a gap of 5 before the text.
        layout->setContentsMargins(20, 0, 0, 0);
        layout->setSpacing(0);
        QLabel* text = SettingsText::label(QStringLiteral("Enabled"), 13);
        SettingsText::makeSecondary(text);
        layout->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor color = SettingsLook::of(this).color(SettingsAppearance::secondary());
        // Centres the 15 pixel mark vertically: at a height of 30 it runs from 7.5 to 22.5.
        SymbolImage::paint(painter, QStringLiteral("checkmark.circle.fill"), QRectF(0, height() / 2.0 - 7.5, 15, 15),
                           color);
    }
};

QPushButton* plainButton(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setFont(SettingsAppearance::font(13));
    // In a dialog an auto-default button would be pressed by Enter while it has the focus.
    button->setAutoDefault(false);
    return button;
}

} // namespace

DefaultPlayerSettings::DefaultPlayerSettings(const SettingsServices& services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(QStringLiteral("Music player"));
    layout->addWidget(group);

    group->addWidget(new SettingsRow(QStringLiteral("Default player"), QStringLiteral("Choose your player source")));
    group->addWidget(new SettingsDivider);
    m_choices =
        new SettingsChoices(QStringLiteral("Default player"),
                            {
                                {QVariant::fromValue(MusicProviderChoice::automatic), QStringLiteral("Automatic"),
                                 QStringLiteral("gearshape")},
                                {QVariant::fromValue(MusicProviderChoice::appleMusic), QStringLiteral("Apple Music"),
                                 QStringLiteral("music.note"), PlayerIdentity::music},
                                {QVariant::fromValue(MusicProviderChoice::spotify), QStringLiteral("Spotify"),
                                 QStringLiteral("music.note"), std::nullopt, true},
                            },
                            nullptr, services.frameClock, services.workspace);
    group->addWidget(m_choices);
    // The desktop has no Music app: the choice is shown, and a stored one
    // stays selected, but it cannot be made here.
    if constexpr (!PlatformWording::macWording) {
        const QString unavailable = PlatformWording::appleMusicUnavailable();
        // Index 1 is the place of Apple Music in the list above; reordering that list means
        // changing this index too.
        QAbstractButton* appleMusic = m_choices->tile(1);
        appleMusic->setEnabled(false);
        appleMusic->setToolTip(SettingsText::toolTip(unavailable));
        appleMusic->setAccessibleDescription(unavailable);
        // This pointer also serves as the flag for an unavailable Apple Music: the permission
        // buttons below and setRequesting test it for null.
        m_appleMusicNote = SettingsText::note(unavailable);
        group->addWidget(m_appleMusicNote);
    }
    connect(m_choices, &SettingsChoices::chosen, this, [this](const QVariant& value) {
        m_services.model->set<SettingsHost::Setting::provider>(value.value<MusicProviderChoice>());
    });

    auto* integration = new QWidget;
    auto* integrationLayout = new QHBoxLayout(integration);
    integrationLayout->setContentsMargins(0, 0, 0, 0);
    m_enabledLabel = new EnabledBadge;
    m_enable = plainButton(PlatformWording::enableDirectIntegration());
    integrationLayout->addWidget(m_enabledLabel);
    integrationLayout->addWidget(m_enable);
    connect(m_enable, &QPushButton::clicked, this, [this] { m_services.model->enable(); });
    group->addWidget(new SettingsRow(QStringLiteral("Direct player integration"),
                                     PlatformWording::directIntegrationDetail(), integration));
    group->addWidget(new SettingsDivider);

    // The desktop has no pane that manages player control: the row only
    // says how control works there.
    if constexpr (PlatformWording::macWording) {
        m_manage = plainButton(QStringLiteral("Manage…"));
        connect(m_manage, &QPushButton::clicked, this, [this] {
            // A service passed in takes precedence over the system one; requestPermission picks
            // its automation and workspace in the same way.
            UrlOpener& opener = m_services.urlOpener ? *m_services.urlOpener : UrlOpener::system();
            opener.open(QUrl(automationPaneURL));
        });
    }
    // Built after the branch above because it takes m_manage, which stays null where that branch
    // is left out.
    group->addWidget(
        new SettingsRow(PlatformWording::playerControlTitle(), PlatformWording::playerControlDetail(), m_manage));

    auto* buttons = new QWidget;
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    m_allowSpotify = plainButton(QStringLiteral("Allow Spotify control…"));
    m_allowMusic = plainButton(QStringLiteral("Allow Music control…"));
    buttonsLayout->addStretch(1);
    buttonsLayout->addWidget(m_allowSpotify);
    buttonsLayout->addWidget(m_allowMusic);
    buttonsLayout->addStretch(1);
    connect(m_allowSpotify, &QPushButton::clicked, this, [this] { requestPermission(Player::spotify); });
    connect(m_allowMusic, &QPushButton::clicked, this, [this] { requestPermission(Player::music); });
    if (m_appleMusicNote) {
        m_allowMusic->setEnabled(false);
        m_allowMusic->setToolTip(SettingsText::toolTip(PlatformWording::appleMusicUnavailable()));
        m_allowMusic->setAccessibleDescription(PlatformWording::appleMusicUnavailable());
    }
    group->addWidget(buttons);

    group->addWidget(SettingsText::note(PlatformWording::permissionNote()));
    m_messageNote = SettingsText::note(QString());
    // Hidden while empty so it takes no room in the card; setPermissionMessage shows it with the
    // first message.
    m_messageNote->setVisible(false);
    group->addWidget(m_messageNote);

    connect(m_services.model, &SettingsHost::changed, this, &DefaultPlayerSettings::sync);
    sync();
}

QPushButton* DefaultPlayerSettings::allowButton(Player target) const
{
    // Any target other than Spotify gets the Music button.
    return target == Player::spotify ? m_allowSpotify : m_allowMusic;
}

void DefaultPlayerSettings::sync()
{
    m_choices->showSelection(QVariant::fromValue(m_services.model->preferences().provider));
    const bool enabled = m_services.model->preferences().directIntegration;
    // The badge and the button share one place in the row, and exactly one of them is shown.
    m_enabledLabel->setVisible(enabled);
    m_enable->setVisible(!enabled);
}

// Keeps the message for permissionMessage() and shows it in the note; an empty message hides the
// note again.
void DefaultPlayerSettings::setPermissionMessage(const QString& message)
{
    m_permissionMessage = message;
    m_messageNote->setText(message);
    m_messageNote->setVisible(!message.isEmpty());
}

void DefaultPlayerSettings::setRequesting(bool requesting)
{
    m_requesting = requesting;
    m_allowSpotify->setEnabled(!requesting);
    // Without the note test, the end of a Spotify request would switch on the Music button that
    // the constructor disabled.
    m_allowMusic->setEnabled(!requesting && !m_appleMusicNote);
}

void DefaultPlayerSettings::requestPermission(Player target)
{
    // A request made during either the running check or the permission wait is dropped, not
    // queued. The buttons stay enabled during the check, so this test is what stops a quick second
    // click.
    if (m_requesting || m_checking) {
        return;
    }
    // Set before the coroutine starts, because the coroutine is what clears it.
    m_checking = true;
    NativePlayerAutomation* automation =
        m_services.automation ? m_services.automation : &NativePlayerAutomation::shared();
    Workspace* workspace = m_services.workspace ? m_services.workspace : &Workspace::system();
    // The card and the model go in as QPointers, which turn null if either is deleted meanwhile.
    // The automation and the workspace are plain pointers and must outlive the request.
    runRequest(QPointer(this), QPointer(m_services.model), automation, workspace, target);
}

namespace {

// The settings' own lookups of a running player, one at a time.
SerialExecutor& lookupExecutor()
{
    static SerialExecutor executor;
    return executor;
}

} // namespace

// Static and working on its own copies, so that closing the settings page mid-request leaves no
// dangling this. The flags move from m_checking to m_requesting with no suspension in between, so
// no other request can slip in.
QCoro::Task<void> DefaultPlayerSettings::runRequest(QPointer<DefaultPlayerSettings> card, QPointer<SettingsHost> model,
                                                    NativePlayerAutomation* automation, Workspace* workspace,
                                                    Player target)
{
    const QString name = NativePlayerAutomation::displayName(target);
    const QString bundle = NativePlayerAutomation::bundleIdentifier(target);
    // Looking for the player may touch the session bus: off the main thread.
    auto lookup = [workspace, bundle] { return workspace->isRunning(bundle); };
    // The job holds only the workspace pointer and its own copy of the bundle identifier, so the
    // worker never reaches into the card.
    auto running = callOn(lookupExecutor(), lookup);
    const bool isRunning = co_await std::move(running);
    if (!card) {
        co_return;
    }
    // Cleared before either outcome, so that after the message to open the player the user can try
    // again at once.
    card->m_checking = false;
    if (!isRunning) {
        card->setPermissionMessage(QStringLiteral("Open ") + name + QStringLiteral(" first, then try again."));
        co_return;
    }
    card->setRequesting(true);
    card->setPermissionMessage(PlatformWording::waitingForPermission());

    // Stays empty when permission is granted; otherwise it holds the text to show.
    std::optional<QString> failure;
    try {
        co_await automation->requirePermission(target, true);
    } catch (...) {
        failure = errorDescription(std::current_exception());
        qCDebug(vtSettings) << "player control not allowed:" << *failure;
    }
    // Integration is enabled even if the card was closed during the wait, since the permission was
    // still granted. Only the message needs the card.
    if (!failure && model) {
        if (card) {
            card->setPermissionMessage(name + QStringLiteral(" control is allowed."));
        }
        model->enable();
    } else if (failure && card) {
        card->setPermissionMessage(*failure);
    }
    // Both outcomes end here, because the failure was caught above, so the buttons come back after
    // a refusal as well.
    if (card) {
        card->setRequesting(false);
    }
}

} // namespace vt
