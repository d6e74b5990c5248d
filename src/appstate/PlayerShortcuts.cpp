/*
 * Holds the shortcut for each player action, keeps it in the user defaults as JSON, and runs
 * actions from key presses. Once start() has put an event filter on the application, each press
 * goes from eventFilter() to handleKeyPress(). There it either becomes the new shortcut of the
 * action being recorded, through assign(), or is compared with the bindings to run an action.
 * Changes follow one path: a new map, setBindings() to store it here and signal, then save().
 */
#include "PlayerShortcuts.h"

#include "core/JsonFields.h"
#include "core/Logging.h"
#include "core/UserDefaults.h"
#include "model/PlayerModel.h"
#include "platform/X11Keyboard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QThread>
#include <QWindow>

#include <cmath>

namespace vt {

namespace {

// Member names of the stored JSON, shared by encode() and decode(); after a renaming, decode()
// would turn down everything saved before.
constexpr const char* keyMember = "key";
constexpr const char* modifiersMember = "modifiers";

// Typing goes to a focused text field, text view, spin box or editable combo
// box, never to a shortcut.
bool takesTyping(const QObject* focus)
{
    // qobject_cast gives null for null, so a window without a focused object counts as not typing.
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus)
        || qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus)) {
        return true;
    }
    const auto* combo = qobject_cast<const QComboBox*>(focus);
    return combo && combo->isEditable();
}

} // namespace

PlayerShortcuts::PlayerShortcuts(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_bindings(defaultBindings())
{
    // The defaults are already in place, so each way out of here that reads nothing leaves them
    // standing.
    const QVariant stored = m_defaults.object(QString::fromLatin1(storageKey));
    if (!stored.isValid()) {
        return;
    }
    QByteArray data;
    // Bytes and text are both accepted. A value of another type leaves the data empty, which does
    // not parse, and so the defaults stay.
    if (stored.typeId() == QMetaType::QByteArray) {
        data = stored.toByteArray();
    } else if (stored.typeId() == QMetaType::QString) {
        data = stored.toString().toUtf8();
    }
    if (auto bindings = decode(data)) {
        // Replaces the whole map and fills no gaps from the defaults: an action the user cleared
        // must stay without a shortcut after a restart.
        m_bindings = std::move(*bindings);
    } else {
        qCDebug(vtAppstate) << "stored shortcuts unreadable; the defaults stay";
    }
}

PlayerShortcuts::Bindings PlayerShortcuts::defaultBindings()
{
    using B = PlayerShortcutBinding;
    const qint64 shiftCommand = B::shift | B::command;
    auto binding = [](PlayerShortcutAction action) -> PlayerShortcutBinding {
        switch (action) {
        case PlayerShortcutAction::lyrics:
            return {QStringLiteral("l"), B::command};
        case PlayerShortcutAction::controls:
            return {QStringLiteral("m"), shiftCommand};
        case PlayerShortcutAction::layout:
            return {QStringLiteral("c"), shiftCommand};
        case PlayerShortcutAction::pin:
            return {QStringLiteral("p"), shiftCommand};
        case PlayerShortcutAction::larger:
            return {QStringLiteral("="), B::command};
        case PlayerShortcutAction::smaller:
            return {QStringLiteral("-"), B::command};
        case PlayerShortcutAction::resetSize:
            return {QStringLiteral("0"), B::command};
        case PlayerShortcutAction::playPause:
            // The one default without a modifier, allowed because validationError() exempts the
            // space bar.
            return {QStringLiteral(" "), 0};
        case PlayerShortcutAction::next:
            return {QString(QChar(B::rightArrow)), B::command};
        case PlayerShortcutAction::previous:
            return {QString(QChar(B::leftArrow)), B::command};
        }
        return {};
    };
    Bindings bindings;
    // Walks the enum's table, so an action listed there but missing from the switch above would
    // get an empty key.
    for (PlayerShortcutAction action : allCases<PlayerShortcutAction>()) {
        bindings.insert(rawValue(action), binding(action));
    }
    return bindings;
}

QByteArray PlayerShortcuts::encode(const Bindings& bindings)
{
    // The default for the layout action is written as "layout":{"key":"c","modifiers":1179648},
    // the number being 0x120000 in decimal.
    QJsonObject object;
    for (auto it = bindings.begin(); it != bindings.end(); ++it) {
        // Qt writes members in name order, which puts "key" before "modifiers".
        object.insert(
            it.key(),
            QJsonObject{{QLatin1StringView(keyMember), it->key}, {QLatin1StringView(modifiersMember), it->modifiers}});
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<PlayerShortcuts::Bindings> PlayerShortcuts::decode(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    Bindings bindings;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject()) {
            return std::nullopt;
        }
        JsonFields member(it.value().toObject());
        const std::optional<QString> key = member.text(keyMember);
        const std::optional<qint64> modifiers = member.integer(modifiersMember);
        // A wrong shape anywhere rejects the whole data, unlike an entry that is well formed but
        // not usable.
        if (!key || !modifiers) {
            return std::nullopt;
        }
        const PlayerShortcutBinding binding{*key, *modifiers};
        // An unknown action or a binding that is not allowed is skipped by itself, and the other
        // entries still load.
        if (fromRaw<PlayerShortcutAction>(it.key()) && !binding.validationError()) {
            bindings.insert(it.key(), binding);
        }
    }
    return bindings;
}

std::optional<PlayerShortcutBinding> PlayerShortcuts::binding(PlayerShortcutAction action) const
{
    const auto it = m_bindings.constFind(rawValue(action));
    // An action has no entry after it was cleared, or when loading found none that could be used.
    if (it == m_bindings.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void PlayerShortcuts::setRecording(std::optional<PlayerShortcutAction> action)
{
    if (action != m_recording) {
        m_recording = action;
        emit recordingChanged();
    }
}

void PlayerShortcuts::setMessage(const std::optional<QString>& message)
{
    if (message != m_message) {
        m_message = message;
        emit messageChanged();
    }
}

void PlayerShortcuts::setBindings(const Bindings& bindings)
{
    if (bindings != m_bindings) {
        m_bindings = bindings;
        emit bindingsChanged();
    }
}

bool PlayerShortcuts::assign(const PlayerShortcutBinding& binding, PlayerShortcutAction action)
{
    // Both refusals leave the recording on and the bindings as they were, so the user can read the
    // message and press another key.
    if (const auto refusal = binding.validationError()) {
        setMessage(refusal);
        return false;
    }
    for (PlayerShortcutAction other : allCases<PlayerShortcutAction>()) {
        // The action itself is left out, so recording its present shortcut again succeeds. An
        // action without a binding compares unequal to any binding.
        if (other != action && this->binding(other) == binding) {
            setMessage(QStringLiteral("Already used by ") + PlayerShortcutActions::title(other)
                       + QStringLiteral(". Clear or change that shortcut first."));
            return false;
        }
    }
    // Works on a copy, because setBindings() compares it with the current map to decide whether to
    // signal.
    Bindings bindings = m_bindings;
    bindings.insert(rawValue(action), binding);
    setBindings(bindings);
    // Must follow setBindings(), since save() writes the member and not the copy.
    save();
    setMessage(std::nullopt);
    setRecording(std::nullopt);
    return true;
}

void PlayerShortcuts::clear(PlayerShortcutAction action)
{
    Bindings bindings = m_bindings;
    // The entry is removed rather than emptied, so it is missing from the saved JSON too.
    bindings.remove(rawValue(action));
    setBindings(bindings);
    save();
    setRecording(std::nullopt);
    setMessage(std::nullopt);
}

void PlayerShortcuts::reset()
{
    // Discards every change at once, including cleared shortcuts, and also ends a recording.
    setBindings(defaultBindings());
    save();
    setRecording(std::nullopt);
    setMessage(std::nullopt);
}

void PlayerShortcuts::save()
{
    m_defaults.set(QString::fromLatin1(storageKey), encode(m_bindings));
}

void PlayerShortcuts::start(PlayerModel* player)
{
    // A second call does nothing, not even take over its player; otherwise the focus connection
    // would be made twice.
    if (m_monitoring) {
        return;
    }
    m_monitoring = true;
    m_player = player;
    // X11 sends a held key's repeats as release and press pairs, which Qt
    // does not always flag; without the releases a held key stays held.
    X11Keyboard::setDetectableAutoRepeat();
    // A key released while another application has the keyboard is never
    // seen released here.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (!focus) {
            // If it stayed marked as held, its next real press would be taken for a repeat and run
            // nothing.
            m_repeats.clear();
        }
    });
    // Destroying this object removes the filter with it.
    qApp->installEventFilter(this);
}

bool PlayerShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    // A key press reaches the window first, then the focused widget and its
    // parents: acting on the window's copy acts once, before the widget.
    const QEvent::Type type = event->type();
    // The filter on the application sees events for all its objects. Only a QWindow is a window
    // type, which is also what makes the cast to QWindow below valid.
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWindowType()) {
        return false;
    }
    Q_ASSERT(QThread::currentThread() == thread());
    const auto& key = *static_cast<QKeyEvent*>(event);
    // Keys made up by the application carry no code of the keyboard's.
    const quint32 code = key.nativeScanCode();
    if (type == QEvent::KeyRelease) {
        // Releases are only noted and always passed on, also the release of a press that was
        // consumed.
        m_repeats.release(code, key.timestamp(), key.isAutoRepeat());
        return false;
    }
    // press() returning false marks a repeat. Repeats are handed on as well, because a recording
    // has to swallow them.
    const bool repeat = !m_repeats.press(code, key.timestamp(), key.isAutoRepeat());
    return handleKeyPress(*static_cast<QWindow*>(watched), key, repeat);
}

bool PlayerShortcuts::handleKeyPress(QWindow& window, const QKeyEvent& event, bool repeat)
{
    // An open menu keeps its keys, also while a shortcut is being recorded:
    // Escape closes the menu, not the recording.
    if (QApplication::activePopupWidget()) {
        return false;
    }
    if (m_recording) {
        const PlayerShortcutAction action = *m_recording;
        // Checked before from(), which would give a binding for both keys. Escape ends the
        // recording and keeps the old shortcut; Backspace removes it.
        if (event.key() == Qt::Key_Escape) {
            setRecording(std::nullopt);
            setMessage(std::nullopt);
        } else if (event.key() == Qt::Key_Backspace) {
            clear(action);
        } else if (const auto binding = PlayerShortcutBinding::from(event)) {
            assign(*binding, action);
        }
        // Consumed whatever came of it, also for a refused binding or a modifier pressed alone, so
        // no key acts on the window during a recording.
        return true;
    }
    // A held shortcut runs once: without this, holding Ctrl+L would flip the lyrics on and off.
    // Without a player recording still works, but no action runs.
    if (repeat || !m_player) {
        return false;
    }
    const auto binding = PlayerShortcutBinding::from(event);
    // A field being typed in keeps its keys too.
    if (!binding || takesTyping(window.focusObject())) {
        return false;
    }
    // The first match in enum order wins, which decides the case of loaded bindings that share a
    // key.
    for (PlayerShortcutAction action : allCases<PlayerShortcutAction>()) {
        if (this->binding(action) == binding) {
            PlayerShortcutActions::perform(action, *m_player);
            // Consumes the press, so the focused widget does not act on it too; a press without a
            // match goes on as usual.
            return true;
        }
    }
    return false;
}

} // namespace vt
