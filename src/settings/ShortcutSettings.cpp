/*
 * Builds the page on which player shortcuts are recorded, cleared and restored. The widgets keep
 * no bindings themselves: a click only calls the shared PlayerShortcuts object, and its change
 * signals lead to ShortcutSettings::sync, which rewrites the message and then refreshes the rows.
 * The page and its rows hold guarded pointers to that object, so their calls are skipped once it
 * is destroyed. The recording state lives in the shared object too, which is why the page ends it
 * when it is hidden or destroyed.
 */
#include "ShortcutSettings.h"

#include "SettingsAppearance.h"
#include "SettingsCard.h"
#include "SettingsChoices.h"
#include "SettingsGlyphButton.h"
#include "SettingsLook.h"
#include "SettingsSwitch.h"
#include "SettingsText.h"

#include "appstate/PlayerShortcuts.h"
#include "core/PlatformWording.h"
#include "raster/SymbolImage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vt {

namespace {

using Action = PlayerShortcutAction;

// The recorder: the key combination in monospaced semibold on a capsule,
// outlined in the accent colour while it records.
class RecorderButton : public QAbstractButton {
public:
    RecorderButton()
    {
        QFont font = SettingsAppearance::font(13, QFont::DemiBold);
        // Replaces only the font family; size and weight stay as set above. The style hint steers
        // the choice when neither family is installed.
        font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
        font.setStyleHint(QFont::Monospace);
        setFont(font);
        // Tab can reach the button, while a click leaves the keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Changes only the outline colour. The wording and the width that follows from it are handled
    // by ShortcutRow::sync.
    void setRecording(bool recording)
    {
        m_recording = recording;
        update();
    }

    // With the fixed size policy this is the exact size the layout gives. The text gets 16 points
    // on either side, but the capsule is never narrower than 84: a text 40 wide would need 72 and
    // gets 84, one 80 wide gets 112.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {std::max(84, metrics.horizontalAdvance(text()) + 32), metrics.height() + 14};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The opacity holds for everything painted after it, so fill, outline and text dim
        // together while the button is pressed.
        if (isDown()) {
            painter.setOpacity(0.65);
        }
        const SettingsLook& look = SettingsLook::of(this);
        // The pen is one point wide and centred on the path, so the half-point inset keeps the
        // whole outline inside the widget. A radius of half the height turns the ends into
        // semicircles.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, look.color(SettingsAppearance::action()));
        painter.setPen(QPen(m_recording ? SettingsAppearance::accent() : look.color(SettingsAppearance::outline()), 1));
        painter.drawPath(capsule);
        painter.setPen(look.color(SettingsAppearance::text()));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_recording = false;
};

} // namespace

// Finds the symbol by words within the title, so rewording a title can change its picture. The
// match is case-sensitive and the first entry that fits wins: a title holding both "pause" and
// "controls" gets playpause.fill. A title with none of the words gets the text size symbol.
QString ShortcutRow::symbol(const QString& title)
{
    static const std::pair<const char*, const char*> words[] = {
        {"pause", "playpause.fill"},         {"Next", "forward.fill"},
        {"Previous", "backward.fill"},       {"Pin", "pin.fill"},
        {"controls", "play.rectangle.fill"}, {"layout", "rectangle.split.2x1"},
        {"lyrics", "text.alignleft"},
    };
    for (const auto& [word, name] : words) {
        if (title.contains(QLatin1String(word))) {
            return QLatin1String(name);
        }
    }
    return QStringLiteral("textformat.size");
}

// The two buttons are created without a parent and become children of the row when the layout
// takes them.
ShortcutRow::ShortcutRow(PlayerShortcuts& shortcuts, PlayerShortcutAction action, QWidget* parent)
    : QWidget(parent), m_shortcuts(&shortcuts), m_action(action), m_recorder(new RecorderButton),
      m_clear(new SettingsGlyphButton(QStringLiteral("xmark.circle.fill"), 22, 16))
{
    setMinimumHeight(44);
    auto* layout = new QHBoxLayout(this);
    // The 40 points on the left stay free for the symbol from paintEvent: its 28-point column and
    // a gap of 12.
    layout->setContentsMargins(40, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(SettingsText::label(title(), 13, QFont::Medium), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(m_recorder, 0, Qt::AlignVCenter);
    layout->addWidget(m_clear, 0, Qt::AlignVCenter);
    // The buttons show only a key combination and a glyph, so the action's title goes into their
    // accessible names.
    m_recorder->setAccessibleName(QStringLiteral("Change shortcut for ") + title());
    m_clear->setAccessibleName(QStringLiteral("Clear shortcut for ") + title());

    connect(m_recorder, &QAbstractButton::clicked, this, [this] {
        if (m_shortcuts) {
            m_shortcuts->setRecording(m_action);
            // A message left from an earlier attempt is dropped as a new recording starts.
            m_shortcuts->setMessage(std::nullopt);
        }
    });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_shortcuts) {
            m_shortcuts->clear(m_action);
        }
    });
    sync();
}

QString ShortcutRow::title() const
{
    return PlayerShortcutActions::title(m_action);
}

// Recording comes before the binding, so the old combination is not shown while a new one is
// awaited. The text is empty once the shortcuts object is gone.
QString ShortcutRow::recorderText() const
{
    if (!m_shortcuts) {
        return {};
    }
    if (m_shortcuts->recording() == m_action) {
        return QStringLiteral("Press keys…");
    }
    if (const auto binding = m_shortcuts->binding(m_action)) {
        return binding->label();
    }
    return QStringLiteral("Record");
}

void ShortcutRow::sync()
{
    if (!m_shortcuts) {
        return;
    }
    m_recorder->setText(recorderText());
    // The cast holds because the constructor creates m_recorder as a RecorderButton; the header
    // knows it only by its base class, as the type is local to this source file.
    static_cast<RecorderButton*>(m_recorder)->setRecording(m_shortcuts->recording() == m_action);
    // The size hint depends on the text, so the layout has to ask for it again.
    m_recorder->updateGeometry();
    m_clear->setVisible(m_shortcuts->binding(m_action).has_value());
}

void ShortcutRow::paintEvent(QPaintEvent*)
{
    // The symbol, 15 points in a 28-point column, for sight only.
    QPainter painter(this);
    const SettingsLook& look = SettingsLook::of(this);
    // Centred vertically: at the minimum height of 44 the top lies at (44 - 15) / 2 = 14.5.
    const QRectF column(0, (height() - 15) / 2.0, 28, 15);
    SymbolImage::paint(painter, symbol(title()), column, look.color(SettingsAppearance::secondary()));
}

ShortcutSettings::ShortcutSettings(PlayerShortcuts& shortcuts, QWidget* parent)
    : QWidget(parent), m_shortcuts(&shortcuts)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(26);
    layout->addWidget(SettingsText::note(PlatformWording::shortcutHelpNote()));
    m_message = SettingsText::label(QString(), 12, QFont::Normal, true);
    QPalette orange = m_message->palette();
    // WindowText is the palette role in which a QLabel draws its text.
    orange.setColor(QPalette::WindowText, QColor(255, 149, 0));
    m_message->setPalette(orange);
    layout->addWidget(m_message);

    // Puts a divider before each row but the first, so four actions get three dividers. Each row
    // also goes into m_rows, the list that row() and sync() walk; a row added elsewhere would miss
    // its updates.
    auto group = [&](const QString& title, std::initializer_list<Action> actions) {
        auto* card = new SettingsGroup(title);
        bool first = true;
        for (Action action : actions) {
            if (!first) {
                card->addWidget(new SettingsDivider);
            }
            first = false;
            auto* row = new ShortcutRow(shortcuts, action);
            m_rows.append(row);
            card->addWidget(row);
        }
        layout->addWidget(card);
        return card;
    };
    group(QStringLiteral("Player shortcuts"), {Action::lyrics, Action::controls, Action::layout, Action::pin});
    group(QStringLiteral("Lyric size"), {Action::larger, Action::smaller, Action::resetSize});
    // This card is kept so that a note can follow its last row.
    SettingsGroup* playback = group(QStringLiteral("Playback"), {Action::playPause, Action::next, Action::previous});
    playback->addWidget(SettingsText::note(QStringLiteral(
        "Shortcuts work while Versetide is active. Your keyboard’s media keys are handled by your music player.")));

    auto* customize = new SettingsGroup(QStringLiteral("Customize"));
    m_restore = new SettingsActionButton(QStringLiteral("Restore default shortcuts"));
    customize->addWidget(m_restore);
    layout->addWidget(customize);

    connect(m_restore, &QAbstractButton::clicked, this, [this] {
        if (m_shortcuts) {
            m_shortcuts->reset();
        }
    });
    // The braced list needs a single type, so the loop compiles only while the three signals have
    // the same signature.
    for (auto signal :
         {&PlayerShortcuts::bindingsChanged, &PlayerShortcuts::recordingChanged, &PlayerShortcuts::messageChanged}) {
        connect(&shortcuts, signal, this, &ShortcutSettings::sync);
    }
    sync();
}

// The page can be destroyed without a hide event that ends the recording. The child widgets still
// exist at this point, so a sync set off by endRecording finds its label and rows.
ShortcutSettings::~ShortcutSettings()
{
    endRecording();
}

// Returns null for an action that has no row on the page.
ShortcutRow* ShortcutSettings::row(PlayerShortcutAction action) const
{
    for (ShortcutRow* row : m_rows) {
        if (row->action() == action) {
            return row;
        }
    }
    return nullptr;
}

void ShortcutSettings::sync()
{
    if (!m_shortcuts) {
        return;
    }
    const std::optional<QString>& message = m_shortcuts->message();
    m_message->setText(message.value_or(QString()));
    // A hidden label takes no room in the layout, so without a message there is no gap under the
    // help note.
    m_message->setVisible(message.has_value());
    for (ShortcutRow* row : std::as_const(m_rows)) {
        row->sync();
    }
}

// A spontaneous hide leaves the recording running, so it is still on when the window comes back.
void ShortcutSettings::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimising is the system's hide; leaving the page or closing the
    // window is ours.
    if (!event->spontaneous()) {
        endRecording();
    }
}

// Stops the recording of whichever action is active, as the shared object is told to record none.
void ShortcutSettings::endRecording()
{
    if (m_shortcuts) {
        m_shortcuts->setRecording(std::nullopt);
        m_shortcuts->setMessage(std::nullopt);
    }
}

} // namespace vt
