/*
 * Builds a fixed set of actions once and afterwards changes only their text, visibility and
 * enabled state. The state shown is read afresh from the host in rebuild(), which runs at
 * construction, before the menu opens and on the host's changed signal. Chosen items call straight
 * back into the host, so the menu keeps no playback state of its own.
 */
#include "PlayerMenu.h"

#include "PlayerMenuHost.h"

#include "core/BoundedText.h"

#include <QFontMetrics>

namespace vt {

namespace {

// A song's line never grows wider than this; the rest is elided.
constexpr int songTextWidth = 360;

// A song's own text as a menu line: an ampersand is no mnemonic and a tab
// starts no shortcut column.
QString menuText(const QString& text, const QFontMetrics& metrics)
{
    QString line = boundedText(text).replace(u'\t', u' ');
    // Ampersands are doubled after eliding, so the width is measured on the text as drawn and the
    // cut cannot split a pair: "A & B" becomes "A && B" and shows one ampersand.
    return metrics.elidedText(line, Qt::ElideRight, songTextWidth).replace(u'&', QStringLiteral("&&"));
}

// Shown beside the item; it acts only while the menu itself has the keys.
void showKeyEquivalent(QAction* action, const QKeySequence& keys)
{
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    // A platform or style may leave shortcuts out of context menus; this asks for the keys to be
    // drawn.
    action->setShortcutVisibleInContextMenu(true);
}

} // namespace

PlayerMenu::PlayerMenu(PlayerMenuHost& host, QWidget* parent) : AppearanceMenu(parent), m_host(host)
{
    using Command = PlayerMenuHost::Command;
    m_title = addAction(QString());
    m_artist = addAction(QString());
    // Disabled, the two song lines are labels that cannot be chosen.
    m_title->setEnabled(false);
    m_artist->setEnabled(false);
    m_songDivider = addSeparator();
    addAction(QStringLiteral("Show Player"), this, &PlayerMenu::showPlayer);
    m_playPause = addAction(QStringLiteral("Play"), this, [this] { m_host.perform(Command::togglePlayback); });
    m_next = addAction(QStringLiteral("Next Track"), this, [this] { m_host.perform(Command::next); });
    m_previous = addAction(QStringLiteral("Previous Track"), this, [this] { m_host.perform(Command::previous); });
    addSeparator();
    showKeyEquivalent(addAction(QStringLiteral("Settings…"), this, &PlayerMenu::openSettings),
                      QKeySequence(Qt::CTRL | Qt::Key_Comma));
    addSeparator();
    showKeyEquivalent(addAction(QStringLiteral("Quit Versetide"), this, [this] { m_host.terminate(); }),
                      QKeySequence(Qt::CTRL | Qt::Key_Q));

    connect(this, &QMenu::aboutToShow, this, &PlayerMenu::rebuild);
    connect(&m_host, &PlayerMenuHost::changed, this, &PlayerMenu::rebuild);
    // Must follow the creation of the actions, since rebuild() dereferences them; it fills in the
    // lines left empty above.
    rebuild();
}

void PlayerMenu::rebuild()
{
    const auto& snapshot = m_host.snapshot();
    const bool hasSong = snapshot.has_value();
    m_title->setText(hasSong ? menuText(snapshot->title, fontMetrics()) : QString());
    m_artist->setText(hasSong ? menuText(snapshot->artist, fontMetrics()) : QString());
    for (QAction* line : {m_title, m_artist, m_songDivider}) {
        line->setVisible(hasSong);
    }
    m_playPause->setText(m_host.isPlaying() ? QStringLiteral("Pause") : QStringLiteral("Play"));
    // Without a song the transport stays visible but greyed out, while the song's lines disappear.
    for (QAction* transport : {m_playPause, m_next, m_previous}) {
        transport->setEnabled(hasSong);
    }
}

void PlayerMenu::showPlayer()
{
    // An existing panel is shown directly; otherwise the application is asked to open one.
    if (m_host.hasPlayerWindow()) {
        m_host.showPlayer();
    } else {
        m_host.openWindow(QStringLiteral("player"));
    }
    m_host.activate();
}

void PlayerMenu::openSettings()
{
    m_host.openWindow(QStringLiteral("settings"));
    m_host.activate();
}

} // namespace vt
