/*
 * Translates one shortcut between three forms: a Qt key event, the stored key with its modifier
 * bits, and the text or QKeySequence shown to the user. from() builds a binding out of
 * characters() and modifierFlags(), and keySequence() goes the other way. from() does not judge
 * whether the binding is allowed; that is left to validationError(), which callers ask before they
 * use it.
 */
#include "PlayerShortcutBinding.h"

#include "core/PlatformWording.h"

#include <QKeyEvent>
#include <QTextBoundaryFinder>

namespace vt {

namespace {

// characters() returns these for keys that print nothing, so that such keys can be held in a
// binding and refused by name.
constexpr char16_t escapeKey = 0x1B;
constexpr char16_t deleteKey = 0x7F;
constexpr char16_t returnKey = 0x0D;
constexpr char16_t tabKey = 0x09;

bool isOneCharacter(const QString& text)
{
    if (text.isEmpty()) {
        return false;
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // Counts what a reader sees as one character, not code units: a letter with a combining accent
    // has size 2 and its first boundary at 2, so it passes; "ab" has its boundary at 1 and fails.
    return graphemes.toNextBoundary() == text.size();
}

bool isReservedCommandKey(const QString& key)
{
    // Keys that are refused together with Command alone; the same key with a further modifier is
    // allowed.
    static const QString reserved = QStringLiteral("qw,cvxazhmnosf") + QChar(tabKey);
    return key.size() == 1 && reserved.contains(key.at(0));
}

} // namespace

QString PlayerShortcutBinding::label() const
{
    // Outside the Mac wording the label ends here, and the symbols below are not used.
    if constexpr (!PlatformWording::macWording) {
        return keySequence().toString(QKeySequence::NativeText);
    }
    // Shift and Command with "m" give ⇧⌘M.
    QString text;
    if (modifiers & control) {
        text += QChar(0x2303);
    }
    if (modifiers & option) {
        text += QChar(0x2325);
    }
    if (modifiers & shift) {
        text += QChar(0x21E7);
    }
    if (modifiers & command) {
        text += QChar(0x2318);
    }
    // A space would be invisible, and the arrows' stored characters lie in the private use area,
    // so these keys are spelled out.
    if (key == QStringLiteral(" ")) {
        text += QStringLiteral("Space");
    } else if (key == QChar(rightArrow)) {
        text += QChar(0x2192);
    } else if (key == QChar(leftArrow)) {
        text += QChar(0x2190);
    } else if (key == QChar(upArrow)) {
        text += QChar(0x2191);
    } else if (key == QChar(downArrow)) {
        text += QChar(0x2193);
    } else {
        text += key.toUpper();
    }
    return text;
}

QKeySequence PlayerShortcutBinding::keySequence() const
{
    int qtModifiers = 0;
    if (modifiers & command) {
        qtModifiers |= Qt::CTRL;
    }
    if (modifiers & option) {
        qtModifiers |= Qt::ALT;
    }
    if (modifiers & control) {
        qtModifiers |= Qt::META;
    }
    if (modifiers & shift) {
        qtModifiers |= Qt::SHIFT;
    }
    // Code points, not QChars, so that a character outside the basic plane is not split into
    // surrogates. An empty key is treated as a space.
    const QList<uint> codePoints = key.toUcs4();
    const char32_t character = codePoints.isEmpty() ? U' ' : char32_t(codePoints.first());
    int qtKey = 0;
    switch (character) {
    case upArrow:
        qtKey = Qt::Key_Up;
        break;
    case downArrow:
        qtKey = Qt::Key_Down;
        break;
    case leftArrow:
        qtKey = Qt::Key_Left;
        break;
    case rightArrow:
        qtKey = Qt::Key_Right;
        break;
    default:
        // Qt numbers letters by their upper case: "m" (0x6D) becomes 0x4D, which is Qt::Key_M.
        qtKey = int(QChar::toUpper(character));
        break;
    }
    return QKeySequence(QKeyCombination::fromCombined(qtModifiers | qtKey));
}

std::optional<QString> PlayerShortcutBinding::validationError() const
{
    if (!isOneCharacter(key) || (modifiers & ~modifierMask) != 0) {
        return PlatformWording::shortcutNeedsSingleKey();
    }
    // Compares for equality, so Shift with Command and M passes although Command with M does not.
    if (modifiers == command && isReservedCommandKey(key)) {
        return PlatformWording::shortcutReserved();
    }
    // Shift alone is not enough, since it is part of ordinary typing. The space bar is exempt,
    // which the default for play or pause relies on.
    if ((modifiers & (control | option | command)) == 0 && key != QStringLiteral(" ")) {
        return PlatformWording::shortcutNeedsModifier();
    }
    // Refused with modifiers too; without one, the check above has already answered.
    if (key == QChar(escapeKey) || key == QChar(deleteKey) || key == QChar(returnKey)) {
        return QStringLiteral("Choose a different key.");
    }
    return std::nullopt;
}

std::optional<PlayerShortcutBinding> PlayerShortcutBinding::from(const QKeyEvent& event)
{
    const QString text = characters(event.key());
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Qt reports letters in upper case and bindings hold lower case. Ctrl+Shift+M gives "m" with
    // 0x120000, Shift and Command together.
    PlayerShortcutBinding binding{text.toLower(), modifierFlags(event.modifiers())};
    if (!isOneCharacter(binding.key)) {
        return std::nullopt;
    }
    return binding;
}

QString PlayerShortcutBinding::characters(int qtKey)
{
    // These keys lie at or above Qt::Key_Escape, so they must be picked out before the range check
    // below turns them away.
    switch (qtKey) {
    case Qt::Key_Up:
        return QString(QChar(upArrow));
    case Qt::Key_Down:
        return QString(QChar(downArrow));
    case Qt::Key_Left:
        return QString(QChar(leftArrow));
    case Qt::Key_Right:
        return QString(QChar(rightArrow));
    case Qt::Key_Escape:
        return QString(QChar(escapeKey));
    // Backspace is the key a Mac keyboard labels Delete.
    case Qt::Key_Backspace:
        return QString(QChar(deleteKey));
    case Qt::Key_Return:
        return QString(QChar(returnKey));
    // Shift turns Tab into Backtab; the key is the same.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QString(QChar(tabKey));
    default:
        break;
    }
    // Below the special range a Qt key is the character's code point
    // (letters in upper case); other special keys have no character.
    if (qtKey < Qt::Key_Space || qtKey >= Qt::Key_Escape) {
        return {};
    }
    const char32_t codePoint = char32_t(qtKey);
    return QString::fromUcs4(&codePoint, 1);
}

qint64 PlayerShortcutBinding::modifierFlags(Qt::KeyboardModifiers modifiers)
{
    // Other Qt modifiers, such as the keypad's, are dropped, so a digit on the keypad matches the
    // same digit in the main row.
    qint64 flags = 0;
    if (modifiers & Qt::ShiftModifier) {
        flags |= shift;
    }
    if (modifiers & Qt::MetaModifier) {
        flags |= control;
    }
    if (modifiers & Qt::AltModifier) {
        flags |= option;
    }
    if (modifiers & Qt::ControlModifier) {
        flags |= command;
    }
    return flags;
}

} // namespace vt
