#pragma once

#include <QKeySequence>
#include <QString>
#include <Qt>

#include <optional>

class QKeyEvent;

namespace vt {

// One keyboard shortcut: a key and its modifiers. The modifier bits and the
// arrow keys' characters are the ones the stored bindings have always used
// (Control, Option, Shift, Command); Qt's keys and modifiers are mapped onto
// them the way Qt itself maps them on a Mac keyboard, so Ctrl is Command.
struct PlayerShortcutBinding {
    static constexpr qint64 shift = 0x20000;
    static constexpr qint64 control = 0x40000;
    static constexpr qint64 option = 0x80000;
    static constexpr qint64 command = 0x100000;
    static constexpr qint64 modifierMask = shift | control | option | command;

    static constexpr char16_t upArrow = 0xF700;
    static constexpr char16_t downArrow = 0xF701;
    static constexpr char16_t leftArrow = 0xF702;
    static constexpr char16_t rightArrow = 0xF703;

    // One character in a valid binding, lower-cased.
    QString key;
    qint64 modifiers = 0;

    bool operator==(const PlayerShortcutBinding&) const = default;

    // The keys to press, as the desktop names them ("Ctrl+Shift+M"); on a
    // Mac "⌃⌥⇧⌘" as set, then the key's name.
    QString label() const;
    // The same keys in Qt's terms: Command is Ctrl and Control is Meta.
    QKeySequence keySequence() const;
    // Why the binding cannot be used, or nothing when it can.
    std::optional<QString> validationError() const;

    // The binding a key press gives, or nothing for a key without a character.
    static std::optional<PlayerShortcutBinding> from(const QKeyEvent& event);
    // The characters of a Qt key, ignoring modifiers; empty when it has none.
    static QString characters(int qtKey);
    // Qt's modifiers as stored bits.
    static qint64 modifierFlags(Qt::KeyboardModifiers modifiers);
};

} // namespace vt
