/*
 * Shows the state of the Spotify login and offers the controls that fit it: connect, cancel a
 * login under way, or a menu to reconnect or disconnect. The buttons only call SpotifyAccount; the
 * display follows when one of its three signals reaches sync, which reads the whole state again.
 * Disconnecting first goes through a confirmation box, of which one at most is open. The account
 * is held by a guarded pointer, so calls to it are skipped once it is gone.
 */
#include "SpotifyConnectionSettings.h"

#include "SettingsAppearance.h"
#include "SettingsChoices.h"
#include "SettingsDisclosure.h"
#include "SettingsGlyphButton.h"
#include "SettingsInstalledAppIcon.h"
#include "SettingsLook.h"
#include "SettingsText.h"

#include "core/PlatformWording.h"
#include "identity/SpotifyAccount.h"
#include "platform/AppearanceMenu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vt {

namespace {

// The "Connected" menu button: semibold 14 points on the action grey, 120
// points wide, without the platform's frame.
class ConnectedMenuButton : public QToolButton {
public:
    ConnectedMenuButton()
    {
        setText(QStringLiteral("Connected"));
        // The menu opens on the press itself, so the button needs no click handler.
        setPopupMode(QToolButton::InstantPopup);
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        setFont(SettingsAppearance::font(14, QFont::DemiBold));
        setFixedWidth(120);
        setFocusPolicy(Qt::TabFocus);
    }

    // The height leaves 12 points above and below the text; the width repeats the fixed 120.
    QSize sizeHint() const override { return {120, QFontMetrics(font()).height() + 24}; }

protected:
    // The base class is not called, so the platform draws neither a frame nor its menu arrow, and
    // everything visible comes from here.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const SettingsLook& look = SettingsLook::of(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(shape, look.color(isDown() ? SettingsAppearance::pressed() : SettingsAppearance::action()));
        painter.setPen(look.color(SettingsAppearance::text()));
        painter.setFont(font());
        // The title, then a small chevron: this opens a menu.
        const QRectF textRect = QRectF(rect()).adjusted(12, 0, -24, 0);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
        QPainterPath chevron;
        const QPointF centre(width() - 18, height() / 2.0);
        chevron.moveTo(centre + QPointF(-3.5, -1.5));
        chevron.lineTo(centre + QPointF(0, 2));
        chevron.lineTo(centre + QPointF(3.5, -1.5));
        painter.setPen(QPen(look.color(SettingsAppearance::text()), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(chevron);
    }
};

} // namespace

SpotifyConnectionSettings::SpotifyConnectionSettings(SpotifyAccount& account, const Workspace* workspace,
                                                     QWidget* parent)
    : QWidget(parent), m_account(&account)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* line = new QWidget;
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->setSpacing(14);
    m_icon = new SettingsInstalledAppIcon(QStringLiteral("Spotify"), QStringLiteral("music.note"), workspace);
    lineLayout->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QWidget;
    auto* textLayout = new QVBoxLayout(texts);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(8);
    textLayout->addWidget(SettingsText::label(QStringLiteral("Spotify"), 13, QFont::DemiBold));
    m_status = SettingsText::label(QString(), 13, QFont::Normal, true);
    SettingsText::makeSecondary(m_status);
    textLayout->addWidget(m_status);
    lineLayout->addWidget(texts, 1, Qt::AlignVCenter);
    lineLayout->addSpacing(12);

    auto* progress = new QProgressBar;
    // An empty range turns the bar into a busy indicator, as the length of a login is not known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(60, 8);
    progress->setAccessibleName(QStringLiteral("Connecting"));
    m_progress = progress;
    m_cancel = new SettingsPushButton(QStringLiteral("Cancel"));
    m_connected = new ConnectedMenuButton;
    // The button owns the menu as its parent, since setMenu does not take ownership. The palette
    // is set at each opening, so the menu follows a change between light and dark.
    auto* menu = new QMenu(m_connected);
    // A menu is a window of its own and takes no palette from the page.
    connect(menu, &QMenu::aboutToShow, menu,
            [this, menu] { menu->setPalette(AppearanceMenu::look(SettingsLook::of(m_connected).dark())); });
    menu->addAction(QStringLiteral("Reconnect…"), this, [this] {
        if (m_account) {
            // This is the account's own connect, which takes no arguments, not QObject::connect;
            // the Connect button makes the same call.
            m_account->connect();
        }
    });
    menu->addAction(QStringLiteral("Disconnect…"), this, &SpotifyConnectionSettings::askToDisconnect);
    m_connected->setMenu(menu);
    m_connect = new SettingsActionButton(QStringLiteral("Connect Spotify…"));
    // All four controls share the line, and sync hides those that do not apply; a hidden one takes
    // no room. The casts give the braced list one common type.
    for (QWidget* control : {m_progress, static_cast<QWidget*>(m_cancel), static_cast<QWidget*>(m_connected),
                             static_cast<QWidget*>(m_connect)}) {
        lineLayout->addWidget(control, 0, Qt::AlignVCenter);
    }
    layout->addWidget(line);

    m_setup = SettingsDisclosure::withNote(QStringLiteral("Spotify setup"), PlatformWording::spotifySetupNote(), 8);
    layout->addWidget(m_setup);

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_account) {
            m_account->cancelLogin();
        }
    });
    connect(m_connect, &QAbstractButton::clicked, this, [this] {
        if (m_account) {
            m_account->connect();
        }
    });
    // Three signals lead to one slot that reads everything anew, so the order in which they arrive
    // does not matter.
    connect(&account, &SpotifyAccount::connectedChanged, this, &SpotifyConnectionSettings::sync);
    connect(&account, &SpotifyAccount::connectingChanged, this, &SpotifyConnectionSettings::sync);
    connect(&account, &SpotifyAccount::statusChanged, this, &SpotifyConnectionSettings::sync);
    sync();
}

SpotifyConnectionSettings::~SpotifyConnectionSettings()
{
    // The box is a child of the window, not of this card, and could otherwise stay open after the
    // card is gone.
    delete m_confirmation;
}

// Shows one set of controls at a time: progress with Cancel, the Connected menu, or Connect. Once
// the account is gone the last display stays.
void SpotifyConnectionSettings::sync()
{
    if (!m_account) {
        return;
    }
    m_status->setText(m_account->status());
    const bool connecting = m_account->connecting();
    // Connecting wins over connected. During a reconnect in which the account reports both, this
    // becomes false, so progress and Cancel show and the menu is hidden.
    const bool connected = !connecting && m_account->connected();
    m_progress->setVisible(connecting);
    m_cancel->setVisible(connecting);
    m_connected->setVisible(connected);
    m_connect->setVisible(!connecting && !connected);
}

// A second request while the question is open does nothing, so two boxes cannot stack up.
void SpotifyConnectionSettings::askToDisconnect()
{
    if (m_confirmation) {
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Disconnect Spotify from Versetide?"),
                                QStringLiteral("Disconnect Spotify from Versetide?"), QMessageBox::NoButton, window());
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QStringLiteral("This removes only Versetide’s saved login. Spotifast is not changed."));
    QPushButton* disconnect = box->addButton(QStringLiteral("Disconnect"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel answers both Enter and Escape, so keeping the login is the outcome unless Disconnect
    // is chosen on purpose.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setObjectName(QStringLiteral("spotify-disconnect-confirmation"));
    // The box lives on the heap and outlasts this function, so it deletes itself when it closes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Tied to the click on this one button, so dismissing the box in another way never reaches the
    // account.
    connect(disconnect, &QPushButton::clicked, this, [this] {
        if (m_account) {
            m_account->disconnect();
        }
    });
    // Any answer, or dismissing it, closes the question.
    connect(box, &QMessageBox::finished, this, [this] { m_confirmation.clear(); });
    // Remembered before the box opens, for the check at the top and for the destructor.
    m_confirmation = box;
    // Unlike exec, open returns at once; the answer arrives later through the connections above.
    box->open();
}

} // namespace vt
