/*
 * Checks PlayerShortcuts from the binding value up to live key handling: labels and validation,
 * the stored JSON, assigning and clearing, and the monitor that turns key presses into player
 * actions. The early tests work on values and temporary defaults alone. The later ones use
 * MonitorFixture, which sends key events to a real window and tells by the model, the command list
 * and a recording widget whether a key was performed or passed on. Settings are read at
 * construction, so a test that needs a special stored map writes it first. The last test runs on
 * an X display of its own, started by the test before it.
 */
#include "appstate/PlayerShortcuts.h"

#include "core/PlatformWording.h"
#include "model/ModelHarness.h"
#include "support/EventLoop.h"
#include "support/TempDefaults.h"
#include "support/XDisplay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::ModelHarness;
using vt::test::pumpUntil;
using vt::test::runProgram;
using vt::test::TempDefaults;
using vt::test::XDisplay;
using Action = PlayerShortcutAction;
using B = PlayerShortcutBinding;

namespace {

// Arrow keys are stored as one private-use character each, so they fit the same single-character
// key as letters do.
const QString right = QString(QChar(0xF703));
const QString left = QString(QChar(0xF702));

// Reads the bytes straight from the defaults, so that a test compares what was written and not the
// map held in memory.
QByteArray stored(TempDefaults& temp)
{
    return temp->object(QString::fromLatin1(PlayerShortcuts::storageKey)).toByteArray();
}

} // namespace

TEST(PlayerShortcutsTest, ActionsTitlesAndDefaults)
{
    struct Case {
        Action action;
        const char* raw;
        const char* title;
        const char* macLabel;
        const char* desktopLabel;
    };
    // The rows must follow the order of allCases, since the loop compares them index by index.
    // That order also decides which action wins when two share a binding.
    const Case cases[] = {
        {Action::lyrics, "lyrics", "Show or hide lyrics", "⌘L", "Ctrl+L"},
        {Action::controls, "controls", "Show or hide media controls", "⇧⌘M", "Ctrl+Shift+M"},
        {Action::layout, "layout", "Switch player layout", "⇧⌘C", "Ctrl+Shift+C"},
        {Action::pin, "pin", "Pin or unpin player", "⇧⌘P", "Ctrl+Shift+P"},
        {Action::larger, "larger", "Larger lyrics", "⌘=", "Ctrl+="},
        {Action::smaller, "smaller", "Smaller lyrics", "⌘-", "Ctrl+-"},
        {Action::resetSize, "resetSize", "Reset lyric size", "⌘0", "Ctrl+0"},
        {Action::playPause, "playPause", "Play or pause", "Space", "Space"},
        {Action::next, "next", "Next track", "⌘→", "Ctrl+Right"},
        {Action::previous, "previous", "Previous track", "⌘←", "Ctrl+Left"},
    };
    const auto all = allCases<Action>();
    // Fatal on a mismatch, because the loop below indexes cases by the position in all and could
    // run past its end.
    ASSERT_EQ(all.size(), std::size(cases));
    const auto defaults = PlayerShortcuts::defaultBindings();
    EXPECT_EQ(defaults.size(), 10);
    for (size_t i = 0; i < all.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(all[i], c.action) << "the order of all cases";
        EXPECT_EQ(rawValue(c.action), QString::fromUtf8(c.raw));
        EXPECT_EQ(fromRaw<Action>(QString::fromUtf8(c.raw)), c.action);
        EXPECT_EQ(PlayerShortcutActions::title(c.action), QString::fromUtf8(c.title));
        const auto binding = defaults.value(QString::fromUtf8(c.raw));
        EXPECT_EQ(binding.label(), QString::fromUtf8(PlatformWording::macWording ? c.macLabel : c.desktopLabel))
            << c.raw;
        EXPECT_FALSE(binding.validationError()) << c.raw;
    }
    EXPECT_EQ(defaults.value(QStringLiteral("playPause")), (B{QStringLiteral(" "), 0}));
    EXPECT_EQ(defaults.value(QStringLiteral("next")), (B{right, 0x100000}));
    // 0x120000 is Shift, 0x20000, plus Command, 0x100000. The raw numbers are spelled out because
    // they are what gets stored; a changed constant would misread saved shortcuts.
    EXPECT_EQ(defaults.value(QStringLiteral("controls")), (B{QStringLiteral("m"), 0x120000}));
    // Raw names are matched with case, so a capitalised name yields no action.
    EXPECT_FALSE(fromRaw<Action>(u"Lyrics"));
}

// A label names the keys that work: on the desktop Qt's Ctrl is the stored
// Command, Alt the Option and Meta the Control.
TEST(PlayerShortcutsTest, LabelsNameTheKeysToPress)
{
    struct Case {
        B binding;
        const char* mac;
        const char* desktop;
    };
    // The row with modifierMask fixes the order of all four modifiers: control, option, shift,
    // command on the Mac, but Meta, Ctrl, Alt, Shift on the desktop. Letters are stored in lower
    // case and shown in upper case, including é.
    const Case cases[] = {
        {{QStringLiteral("l"), B::command}, "⌘L", "Ctrl+L"},
        {{QStringLiteral("m"), B::shift | B::command}, "⇧⌘M", "Ctrl+Shift+M"},
        {{QStringLiteral(" "), 0}, "Space", "Space"},
        {{right, B::command}, "⌘→", "Ctrl+Right"},
        {{left, 0}, "←", "Left"},
        {{QString(QChar(0xF700)), B::option}, "⌥↑", "Alt+Up"},
        {{QString(QChar(0xF701)), B::control}, "⌃↓", "Meta+Down"},
        {{QStringLiteral("="), B::command}, "⌘=", "Ctrl+="},
        {{QStringLiteral("k"), B::modifierMask}, "⌃⌥⇧⌘K", "Meta+Ctrl+Alt+Shift+K"},
        {{QStringLiteral("é"), B::option}, "⌥É", "Alt+É"},
    };
    for (const Case& c : cases) {
        const QString expected = QString::fromUtf8(PlatformWording::macWording ? c.mac : c.desktop);
        EXPECT_EQ(c.binding.label(), expected) << c.mac;
    }
}

TEST(PlayerShortcutsTest, ValidationMessagesInRuleOrder)
{
    const QString single = PlatformWording::shortcutNeedsSingleKey();
    const QString reserved = PlatformWording::shortcutReserved();
    const QString include = PlatformWording::shortcutNeedsModifier();
    const QString different = QStringLiteral("Choose a different key.");
    struct Case {
        QString key;
        qint64 modifiers;
        std::optional<QString> message;
    };
    // The first rule that fails gives the message. Rule 1 also refuses modifier bits outside the
    // mask: -1 has every bit set, and 0x200000 lies above Command. Rule 2 looks for exactly
    // Command, so Shift+Command+Q passes. In rule 3 Shift alone is not enough of a modifier, while
    // space needs none. A bare Escape breaks rules 3 and 4 and gets the message of rule 3.
    const Case cases[] = {
        // Rule 1 comes before every other.
        {QString(), B::command, single},
        {QStringLiteral("qq"), B::command, single},
        {QStringLiteral("l"), B::command | 0x10000, single}, // Caps Lock
        {QStringLiteral("l"), -1, single},
        {QStringLiteral("l"), 0x200000, single},
        {QStringLiteral("\x1b\x1b"), B::command, single},
        // Rule 2: Command alone.
        {QStringLiteral("q"), B::command, reserved},
        {QStringLiteral("\t"), B::command, reserved},
        {QStringLiteral(","), B::command, reserved},
        {QStringLiteral("f"), B::command, reserved},
        {QStringLiteral("q"), B::shift | B::command, std::nullopt},
        {QStringLiteral("q"), B::option, std::nullopt},
        // Rule 3, before rule 4.
        {QStringLiteral("a"), 0, include},
        {QStringLiteral("a"), B::shift, include},
        {QStringLiteral("\x1b"), 0, include},
        {QStringLiteral(" "), 0, std::nullopt},
        {QStringLiteral(" "), B::shift, std::nullopt},
        // Rule 4.
        {QStringLiteral("\r"), B::command, different},
        {QStringLiteral("\x1b"), B::option, different},
        {QStringLiteral("\x7f"), B::control | B::shift, different},
        // One character is one grapheme: e and a combining acute accent.
        {QStringLiteral("e\u0301"), B::command, std::nullopt},
        {QStringLiteral("k"), B::modifierMask, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((B{c.key, c.modifiers}).validationError(), c.message) << c.key.toStdString() << " " << c.modifiers;
    }
}

TEST(PlayerShortcutsTest, AssignRefusesInvalidAndTakenBindings)
{
    TempDefaults temp;
    PlayerShortcuts shortcuts(temp.defaults());
    // Recording is switched on first so that the refusals below can be seen to leave it running.
    shortcuts.setRecording(Action::controls);

    EXPECT_FALSE(shortcuts.assign({QStringLiteral("a"), 0}, Action::controls));
    EXPECT_EQ(shortcuts.message(), PlatformWording::shortcutNeedsModifier());
    EXPECT_EQ(shortcuts.recording(), Action::controls) << "a refusal keeps the recording on";

    EXPECT_FALSE(shortcuts.assign({QStringLiteral("l"), B::command}, Action::controls));
    EXPECT_EQ(shortcuts.message(),
              QStringLiteral("Already used by Show or hide lyrics. Clear or change that shortcut first."));
    EXPECT_EQ(shortcuts.recording(), Action::controls);
    EXPECT_FALSE(temp->contains(QString::fromLatin1(PlayerShortcuts::storageKey))) << "a refusal stores nothing";

    // The first taken action in order is named.
    PlayerShortcuts::Bindings both = PlayerShortcuts::defaultBindings();
    // Two actions with one binding cannot be reached through assign, which would refuse the
    // second, so the map is encoded and stored directly before the next object reads it.
    both.insert(QStringLiteral("pin"), {QStringLiteral("l"), B::command});
    temp->set(QString::fromLatin1(PlayerShortcuts::storageKey), PlayerShortcuts::encode(both));
    PlayerShortcuts twice(temp.defaults());
    EXPECT_FALSE(twice.assign({QStringLiteral("l"), B::command}, Action::next));
    EXPECT_EQ(twice.message(),
              QStringLiteral("Already used by Show or hide lyrics. Clear or change that shortcut first."));
    // An action's own binding is left out of the search for a clash. Lyrics is therefore passed
    // over here, and the search goes on to pin.
    EXPECT_FALSE(twice.assign({QStringLiteral("l"), B::command}, Action::lyrics)) << "pin still holds it";
    EXPECT_EQ(twice.message(),
              QStringLiteral("Already used by Pin or unpin player. Clear or change that shortcut first."));
}

TEST(PlayerShortcutsTest, AssignClearAndResetStoreTheBindings)
{
    TempDefaults temp;
    PlayerShortcuts shortcuts(temp.defaults());
    int changes = 0;
    QObject::connect(&shortcuts, &PlayerShortcuts::bindingsChanged, [&] { ++changes; });

    shortcuts.setRecording(Action::lyrics);
    shortcuts.setMessage(QStringLiteral("old"));
    EXPECT_TRUE(shortcuts.assign({QStringLiteral("l"), B::command}, Action::lyrics))
        << "an action may take the binding it already has";
    EXPECT_FALSE(shortcuts.recording());
    EXPECT_FALSE(shortcuts.message());
    // The map is equal to what it was, so no signal goes out, yet the assignment still writes the
    // complete map, as the next check shows.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(stored(temp), PlayerShortcuts::encode(PlayerShortcuts::defaultBindings()));

    EXPECT_TRUE(shortcuts.assign({QStringLiteral("k"), B::option | B::command}, Action::controls));
    // Option, 0x80000, plus Command, 0x100000, gives 0x180000.
    EXPECT_EQ(shortcuts.binding(Action::controls), (B{QStringLiteral("k"), 0x180000}));
    EXPECT_EQ(changes, 1);

    shortcuts.setRecording(Action::pin);
    shortcuts.setMessage(QStringLiteral("old"));
    // Clearing takes the action out of the map, and it also ends the recording and drops the
    // message, just as a successful assign does.
    shortcuts.clear(Action::pin);
    EXPECT_FALSE(shortcuts.binding(Action::pin));
    EXPECT_FALSE(shortcuts.recording());
    EXPECT_FALSE(shortcuts.message());

    // Another reader of the same settings sees the change, pin absent.
    const auto reopened = temp.reopen();
    // A fresh object on reopened settings must find pin still missing. Filling gaps from the
    // defaults at load would bring a cleared shortcut back.
    PlayerShortcuts again(*reopened);
    EXPECT_EQ(again.bindings(), shortcuts.bindings());
    EXPECT_FALSE(again.binding(Action::pin));
    EXPECT_EQ(again.binding(Action::controls), (B{QStringLiteral("k"), 0x180000}));

    shortcuts.setRecording(Action::next);
    shortcuts.reset();
    EXPECT_EQ(shortcuts.bindings(), PlayerShortcuts::defaultBindings());
    EXPECT_FALSE(shortcuts.recording());
    // Reset writes the default map out in full and does not remove the stored entry.
    EXPECT_EQ(stored(temp), PlayerShortcuts::encode(PlayerShortcuts::defaultBindings()));
}

TEST(PlayerShortcutsTest, StoredFormIsCompactJsonInNameOrder)
{
    // Inserted out of name order on purpose: next comes first here, but lyrics must lead in the
    // encoded text.
    PlayerShortcuts::Bindings bindings;
    bindings.insert(QStringLiteral("next"), {right, B::command});
    bindings.insert(QStringLiteral("lyrics"), {QStringLiteral("l"), B::command});
    bindings.insert(QStringLiteral("playPause"), {QStringLiteral(" "), 0});
    const QByteArray expected = QByteArray("{\"lyrics\":{\"key\":\"l\",\"modifiers\":1048576},"
                                           "\"next\":{\"key\":\"")
        + right.toUtf8()
        + QByteArray("\",\"modifiers\":1048576},"
                     "\"playPause\":{\"key\":\" \",\"modifiers\":0}}");
    EXPECT_EQ(PlayerShortcuts::encode(bindings), expected) << "function-key characters are written raw";
    // Decoding has to give back the same map, otherwise shortcuts would change from one start to
    // the next.
    EXPECT_EQ(PlayerShortcuts::decode(expected), bindings);
    EXPECT_EQ(PlayerShortcuts::decode(PlayerShortcuts::encode(PlayerShortcuts::defaultBindings())),
              PlayerShortcuts::defaultBindings());
}

TEST(PlayerShortcutsTest, StoredBindingsAreReadStrictly)
{
    const auto defaults = PlayerShortcuts::defaultBindings();
    const PlayerShortcuts::Bindings lyricsOnly{{QStringLiteral("lyrics"), {QStringLiteral("l"), B::command}}};
    const PlayerShortcuts::Bindings nextOnly{{QStringLiteral("next"), {right, B::command}}};
    struct Case {
        QByteArray data;
        PlayerShortcuts::Bindings expected;
    };
    // Two kinds of bad data are told apart. Text of the wrong shape or type discards everything
    // and gives the defaults, while a well-formed binding that fails validation is dropped alone.
    // In the long row only lyrics survives: pp is two characters, -1048576 sets bits outside the
    // mask, 1114112 is Command plus 0x10000, m has no modifier, and Command+Q is reserved. An
    // empty object is valid and means no shortcuts, not the defaults.
    const Case cases[] = {
        {"not json", defaults},
        {"", defaults},
        {"[]", defaults},
        {"null", defaults},
        {R"({"lyrics":{"key":"l","modifiers":1048576}} trailing)", defaults},
        {R"({"lyrics":"l"})", defaults},
        {R"({"lyrics":{"key":"l"}})", defaults},
        {R"({"lyrics":{"modifiers":1048576}})", defaults},
        {R"({"lyrics":{"key":1,"modifiers":1048576}})", defaults},
        {R"({"lyrics":{"key":"l","modifiers":"1048576"}})", defaults},
        {R"({"lyrics":{"key":"l","modifiers":1048576.5}})", defaults},
        {R"({"lyrics":{"key":"l","modifiers":null}})", defaults},
        // One bad member spoils the whole map, even for an unknown action.
        {R"({"lyrics":{"key":"l","modifiers":1048576},"shuffle":{"key":"s"}})", defaults},
        // Readers take any member order; unknown actions and extra members go.
        {R"({"lyrics":{"modifiers":1048576,"key":"l","extra":true}})", lyricsOnly},
        {R"({"lyrics":{"key":"l","modifiers":1048576},"shuffle":{"key":"s","modifiers":1048576}})", lyricsOnly},
        {R"({"next":{"key":"\uf703","modifiers":1048576}})", nextOnly},
        {QByteArray(R"({"next":{"key":")") + right.toUtf8() + R"(","modifiers":1048576}})", nextOnly},
        // Invalid bindings are dropped one by one.
        {R"({"lyrics":{"key":"l","modifiers":1048576},"pin":{"key":"pp","modifiers":1048576},)"
         R"("larger":{"key":"=","modifiers":-1048576},"smaller":{"key":"-","modifiers":1114112},)"
         R"("controls":{"key":"m","modifiers":0},"layout":{"key":"q","modifiers":1048576}})",
         lyricsOnly},
        {"{}", {}},
    };
    for (const Case& c : cases) {
        TempDefaults temp;
        temp->set(QString::fromLatin1(PlayerShortcuts::storageKey), c.data);
        PlayerShortcuts shortcuts(temp.defaults());
        EXPECT_EQ(shortcuts.bindings(), c.expected) << c.data.toStdString();
        // Unreadable data stays in the store as it was, even while the defaults are in use;
        // loading must not overwrite it.
        EXPECT_EQ(stored(temp), c.data) << "nothing is written at load";
    }

    // With no entry at all the defaults apply as well, and here too loading writes nothing.
    TempDefaults empty;
    PlayerShortcuts shortcuts(empty.defaults());
    EXPECT_EQ(shortcuts.bindings(), defaults);
    EXPECT_FALSE(empty->contains(QString::fromLatin1(PlayerShortcuts::storageKey)));
}

TEST(PlayerShortcutsTest, BindingFromQtKeys)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<B> binding;
    };
    // Ctrl becomes Command, Alt becomes Option and Meta becomes Control. The keypad flag is
    // dropped: Meta, Alt and keypad together give 0x40000 + 0x80000 = 0xC0000. Backtab is stored
    // as a tab, with Shift still set. A modifier pressed alone, F1 and an unknown key have no
    // character to store, so they give no binding.
    const Case cases[] = {
        {Qt::Key_L, Qt::ControlModifier, B{QStringLiteral("l"), B::command}},
        {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, B{QStringLiteral("l"), B::shift | B::command}},
        {Qt::Key_K, Qt::MetaModifier | Qt::AltModifier | Qt::KeypadModifier, B{QStringLiteral("k"), 0xC0000}},
        {Qt::Key_Equal, Qt::ControlModifier, B{QStringLiteral("="), B::command}},
        {Qt::Key_Space, Qt::NoModifier, B{QStringLiteral(" "), 0}},
        {Qt::Key_Right, Qt::ControlModifier, B{right, B::command}},
        {Qt::Key_Left, Qt::NoModifier, B{left, 0}},
        {Qt::Key_Up, Qt::NoModifier, B{QString(QChar(0xF700)), 0}},
        {Qt::Key_Down, Qt::NoModifier, B{QString(QChar(0xF701)), 0}},
        {Qt::Key_Escape, Qt::AltModifier, B{QStringLiteral("\x1b"), B::option}},
        {Qt::Key_Backspace, Qt::NoModifier, B{QStringLiteral("\x7f"), 0}},
        {Qt::Key_Return, Qt::ControlModifier, B{QStringLiteral("\r"), B::command}},
        {Qt::Key_Tab, Qt::ControlModifier, B{QStringLiteral("\t"), B::command}},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, B{QStringLiteral("\t"), B::shift | B::command}},
        {Qt::Key_Eacute, Qt::AltModifier, B{QStringLiteral("é"), B::option}},
        {Qt::Key_Control, Qt::ControlModifier, std::nullopt},
        {Qt::Key_F1, Qt::NoModifier, std::nullopt},
        {Qt::Key_unknown, Qt::NoModifier, std::nullopt},
    };
    for (const Case& c : cases) {
        // The text under Ctrl is a control character; only the key counts.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QStringLiteral("\x0c"));
        EXPECT_EQ(B::from(event), c.binding) << c.key;
    }
}

namespace {

// A focusable widget that keeps the keys it was given.
class KeyRecorder : public QWidget {
public:
    // The widget must accept focus, or keys sent to the window would not arrive here.
    KeyRecorder() { setFocusPolicy(Qt::StrongFocus); }
    // A key in this list was passed on by the monitor; an absent one was consumed.
    QList<int> keys;

protected:
    // The base class is not called, as it would ignore the event and send it on to the parent
    // widget.
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

// The members are destroyed in reverse order: the window goes first with the widgets it owns, then
// the model, and the harness that made the model last.
struct MonitorFixture {
    ModelHarness h;
    std::unique_ptr<PlayerModel> model;
    QWidget window;
    KeyRecorder* recorder = new KeyRecorder;
    QLineEdit* field = new QLineEdit;
    QSpinBox* spin = new QSpinBox;

    MonitorFixture()
    {
        // The report has to be in place before the model is made and refreshed, so that the model
        // starts out with a song.
        h.nowPlaying = vt::test::systemReport(QStringLiteral("Song"));
        model = h.make();
        h.refresh(*model);
        auto* layout = new QVBoxLayout(&window);
        // Adding a widget to the window's layout makes the window its parent, which then deletes
        // it. The plain pointers above own nothing.
        layout->addWidget(recorder);
        layout->addWidget(field);
        layout->addWidget(spin);
        window.show();
        window.activateWindow();
        // Keyboard focus takes effect in an active window, so activation is awaited before the
        // recorder asks for it.
        vt::test::pumpUntil([&] { return window.isActiveWindow(); }, 2000);
        recorder->setFocus();
    }

    // A key press as the window system delivers it: to the window, which
    // hands it to the focused widget.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {},
               bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text, autoRepeat);
        // Delivery is synchronous, so effects that need no command can be checked as soon as press
        // returns. The event may live on the stack because sendEvent does not take ownership.
        QCoreApplication::sendEvent(window.windowHandle(), &event);
    }

    // Lets a command finish, with its follow-up refreshes.
    void finishCommand()
    {
        h.settle();
        h.advance(0.6);
    }
};

} // namespace

TEST(PlayerShortcutsTest, MonitorPerformsTheMatchingActionOnce)
{
    MonitorFixture f;
    TempDefaults temp;
    PlayerShortcuts shortcuts(temp.defaults());
    // The native window exists only after show, and press sends its events to it.
    ASSERT_TRUE(f.window.windowHandle());

    // A control run: before start the same key reaches the recorder, so the empty list further
    // down really comes from the monitor.
    f.press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(f.model->showLyrics()) << "nothing happens before the monitor starts";
    EXPECT_EQ(f.recorder->keys, QList<int>{Qt::Key_L});
    f.recorder->keys.clear();

    shortcuts.start(f.model.get());
    EXPECT_TRUE(shortcuts.isMonitoring());
    f.press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(f.model->showLyrics());
    EXPECT_TRUE(f.recorder->keys.isEmpty()) << "a performed shortcut is consumed";
    // The last argument flags this press as an automatic repeat.
    f.press(Qt::Key_L, Qt::ControlModifier, {}, true);
    EXPECT_FALSE(f.model->showLyrics()) << "holding the key performs once";
    EXPECT_EQ(f.recorder->keys, QList<int>{Qt::Key_L}) << "the repeats pass on";
    f.press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(f.model->showLyrics());

    f.press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(f.model->mediaControlsVisible());
    f.press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.model->effectiveLayoutMode(), PlayerLayoutMode::compact);
    f.press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(f.model->pinned());
    f.press(Qt::Key_Equal, Qt::ControlModifier);
    // Each step is 0.1: one press up gives 1.1, two presses down give 0.9, and the reset returns
    // to 1.
    EXPECT_DOUBLE_EQ(f.model->cinemaFontScale(), 1.1);
    f.press(Qt::Key_Minus, Qt::ControlModifier);
    f.press(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f.model->cinemaFontScale(), 0.9);
    f.press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f.model->cinemaFontScale(), 1);

    f.press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // Playback commands finish later, unlike the view changes above. Each one is brought to its
    // end before the next press, so that the list shows all three in order.
    f.finishCommand();
    f.press(Qt::Key_Right, Qt::ControlModifier);
    f.finishCommand();
    f.press(Qt::Key_Left, Qt::ControlModifier);
    f.finishCommand();
    EXPECT_EQ(f.h.commands,
              (QStringList{QStringLiteral("togglePlayback"), QStringLiteral("next"), QStringLiteral("previous")}));

    f.recorder->keys.clear();
    f.press(Qt::Key_K, Qt::ControlModifier);
    f.press(Qt::Key_F1);
    EXPECT_EQ(f.recorder->keys, (QList<int>{Qt::Key_K, Qt::Key_F1})) << "keys without a shortcut pass on";

    // A second start, whatever model it names, changes nothing.
    ModelHarness other;
    // A second model with lyrics showing makes the difference visible: the shortcut must toggle
    // the first model and leave this one alone.
    auto otherModel = other.make();
    shortcuts.start(otherModel.get());
    f.press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(f.model->showLyrics());
    EXPECT_TRUE(otherModel->showLyrics());
}

TEST(PlayerShortcutsTest, TextFieldsKeepTheirKeys)
{
    MonitorFixture f;
    TempDefaults temp;
    PlayerShortcuts shortcuts(temp.defaults());
    shortcuts.start(f.model.get());

    f.field->setFocus();
    f.press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    f.press(Qt::Key_L, Qt::ControlModifier);
    // Gives a command started by mistake the time to appear in the list before the list is found
    // empty.
    f.h.settle();
    EXPECT_EQ(f.field->text(), QStringLiteral(" ")) << "space types a space";
    EXPECT_TRUE(f.model->showLyrics());
    EXPECT_TRUE(f.h.commands.isEmpty());

    // A spin box takes focus itself and not through its inner line edit, so this covers a text
    // entry whose focused widget is no QLineEdit.
    f.spin->setFocus();
    f.press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(f.model->showLyrics());

    // The same key works again once focus leaves the text entries, so the silence above was due to
    // focus alone.
    f.recorder->setFocus();
    f.press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(f.model->showLyrics());
}

TEST(PlayerShortcutsTest, FirstMatchingActionWins)
{
    MonitorFixture f;
    TempDefaults temp;
    // The JSON names pin before lyrics, yet lyrics must win: the order of the actions decides, not
    // that of the stored text. Pin stays unperformed, since one press runs one action.
    temp->set(QString::fromLatin1(PlayerShortcuts::storageKey),
              QByteArray(R"({"pin":{"key":"l","modifiers":1048576},"lyrics":{"key":"l","modifiers":1048576}})"));
    PlayerShortcuts shortcuts(temp.defaults());
    shortcuts.start(f.model.get());
    f.press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(f.model->showLyrics());
    EXPECT_TRUE(f.model->pinned());
    f.press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    f.h.settle();
    EXPECT_TRUE(f.h.commands.isEmpty()) << "a stored map without play/pause has no space shortcut";
}

TEST(PlayerShortcutsTest, RecordingTakesTheNextKey)
{
    MonitorFixture f;
    TempDefaults temp;
    PlayerShortcuts shortcuts(temp.defaults());
    shortcuts.start(f.model.get());

    // Escape, with any modifiers, cancels and keeps the binding.
    shortcuts.setRecording(Action::controls);
    shortcuts.setMessage(QStringLiteral("old"));
    // Option+Escape would be refused as a binding. That the message ends up empty shows that
    // Escape is handled before validation.
    f.press(Qt::Key_Escape, Qt::AltModifier);
    EXPECT_FALSE(shortcuts.recording());
    EXPECT_FALSE(shortcuts.message());
    EXPECT_EQ(shortcuts.binding(Action::controls), (B{QStringLiteral("m"), 0x120000}));

    // A taken or invalid key is refused and the recording goes on; every
    // key is consumed, none runs a shortcut, not even in a text field.
    shortcuts.setRecording(Action::controls);
    // A text field normally keeps its keys. While recording is on that exception must not apply,
    // or the key would be typed and not recorded.
    f.field->setFocus();
    f.press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(f.model->showLyrics());
    EXPECT_EQ(shortcuts.recording(), Action::controls);
    EXPECT_EQ(shortcuts.message(),
              QStringLiteral("Already used by Show or hide lyrics. Clear or change that shortcut first."));
    f.press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_EQ(shortcuts.message(), PlatformWording::shortcutNeedsModifier());
    f.press(Qt::Key_Control, Qt::ControlModifier);
    // Neither Control alone nor F1 yields a binding, so there is nothing to assign or to refuse.
    f.press(Qt::Key_F1);
    EXPECT_EQ(shortcuts.recording(), Action::controls) << "a key without a character keeps recording";
    EXPECT_TRUE(f.field->text().isEmpty());

    // Any other key assigns.
    f.press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(shortcuts.recording());
    EXPECT_FALSE(shortcuts.message());
    EXPECT_EQ(shortcuts.binding(Action::controls), (B{QStringLiteral("k"), 0x180000}));
    // The store and the map in memory must agree after a recording, just as after a direct assign.
    EXPECT_EQ(PlayerShortcuts::decode(stored(temp)), shortcuts.bindings());
    f.recorder->setFocus();
    f.press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(f.model->mediaControlsVisible()) << "the new shortcut works at once";

    // Backspace clears.
    shortcuts.setRecording(Action::controls);
    // Backspace is a key with a stored character of its own, but during recording it means clear
    // and never reaches validation.
    f.press(Qt::Key_Backspace);
    EXPECT_FALSE(shortcuts.recording());
    EXPECT_FALSE(shortcuts.binding(Action::controls));
    EXPECT_FALSE(PlayerShortcuts::decode(stored(temp))->contains(QStringLiteral("controls")));
    // The controls were hidden by the press before. A shortcut that still worked would show them
    // again, so hidden means the binding is gone.
    f.press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(f.model->mediaControlsVisible());
}

TEST(PlayerShortcutsTest, MonitorLetsKeysPassOnceTheModelIsGone)
{
    MonitorFixture f;
    TempDefaults temp;
    PlayerShortcuts shortcuts(temp.defaults());
    shortcuts.start(f.model.get());
    // The monitor was given a plain pointer and outlives the model here. It has to notice the
    // destruction and let the key through to the recorder.
    f.model.reset();
    f.press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(f.recorder->keys, QList<int>{Qt::Key_L});
}

TEST(PlayerShortcutsTest, AnOpenMenuKeepsItsKeys)
{
    MonitorFixture f;
    TempDefaults temp;
    PlayerShortcuts shortcuts(temp.defaults());
    shortcuts.start(f.model.get());
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    menu.popup(f.window.geometry().center());
    // Until the popup is active the monitor has no menu to give way to, so the keys are sent only
    // after that.
    ASSERT_TRUE(vt::test::pumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
    QKeyEvent event(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier);
    // The events go to the menu's own window, where an open popup receives its keys.
    QCoreApplication::sendEvent(menu.windowHandle(), &event);
    EXPECT_TRUE(f.model->showLyrics());
    // Recording does not take them either: Escape is the menu's.
    shortcuts.setRecording(vt::PlayerShortcutAction::pin);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(menu.windowHandle(), &escape);
    EXPECT_EQ(shortcuts.recording(), vt::PlayerShortcutAction::pin);
    // Ends the recording by hand. Otherwise the last press would be taken as a new binding for pin
    // and would not toggle the lyrics.
    shortcuts.setRecording(std::nullopt);
    menu.close();
    f.press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(f.model->showLyrics());
}

TEST(PlayerShortcutsTest, AHeldKeyActsOncePerPress)
{
    MonitorFixture f;
    TempDefaults temp;
    PlayerShortcuts shortcuts(temp.defaults());
    shortcuts.start(f.model.get());
    // As the keyboard sends a held key: presses of one key code, none of
    // them flagged as a repeat, and one release at the end.
    constexpr quint32 space = 65;
    const auto send = [&](QEvent::Type type) {
        // The key code is passed as scan code and virtual key. The events made by press carry
        // none, and two of those in a row count as two presses, as the font size steps rely on.
        // With a code, presses without a release between them count as one hold.
        QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, space, space, 0, QStringLiteral(" "));
        QCoreApplication::sendEvent(f.window.windowHandle(), &event);
    };
    for (int i = 0; i < 4; ++i) {
        send(QEvent::KeyPress);
    }
    f.finishCommand();
    EXPECT_EQ(f.h.commands, QStringList{QStringLiteral("togglePlayback")});
    // Of the four presses the first acts and is consumed, which leaves three for the recorder.
    EXPECT_EQ(f.recorder->keys.size(), 3) << "the repeats pass on";
    // The release ends the hold; without it the next press would pass on as a further repeat.
    send(QEvent::KeyRelease);
    send(QEvent::KeyPress);
    f.finishCommand();
    EXPECT_EQ(f.h.commands.size(), 2) << "the next press acts again";
}

namespace {

// Shared by the two tests below: the outer one hands this name to runCase, and the inner one runs
// only where the variable is set.
const char* insideVariable = "VT_SHORTCUTS_INSIDE_X";

} // namespace

TEST(PlayerShortcutsTest, AKeyHeldOnTheDesktopActsOnce)
{
    if (const QString missing = XDisplay::missingProgram({QStringLiteral("xdotool")}); !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    }
    // The case is named by text, so renaming the inner test means changing this string too.
    const auto result = XDisplay::runCase(QStringLiteral("PlayerShortcutsTest.InsideX"), insideVariable);
    // A skip inside the inner run is reported as a skip here and does not count as a pass.
    if (!result.skipped.isEmpty()) {
        GTEST_SKIP() << result.skipped.toStdString();
    }
    EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

TEST(PlayerShortcutsTest, InsideX)
{
    // A plain run of all tests reaches this case as well. The variable and the xcb platform
    // together keep it from acting outside the display prepared for it.
    if (!qEnvironmentVariableIsSet(insideVariable) || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    MonitorFixture f;
    TempDefaults temp;
    PlayerShortcuts shortcuts(temp.defaults());
    shortcuts.start(f.model.get());
    // On xcb the window id is the X window number, which is what xdotool expects.
    const QString id = QString::number(f.window.winId());
    runProgram(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
    // xdotool waits for the X side; this waits until Qt has seen the activation too.
    ASSERT_TRUE(pumpUntil([&] { return f.window.isActiveWindow(); }));
    f.recorder->setFocus();

    // The X server repeats a key held past its delay (660 ms by default):
    // this wait is the server's, not one a clock could stand in for.
    runProgram(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("space")});
    // The condition is never true, so events are pumped for the full 1300 ms. With repeats
    // starting at about 660 ms, some 640 ms remain for them to arrive.
    pumpUntil([] { return false; }, 1300);
    runProgram(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("space")});
    pumpUntil([] { return false; }, 100);
    f.finishCommand();
    // Guards the check that follows: had the server sent no repeats, a single command would prove
    // nothing.
    EXPECT_GT(f.recorder->keys.size(), 1) << "the server repeated the key";
    EXPECT_EQ(f.h.commands, QStringList{QStringLiteral("togglePlayback")});

    runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")});
    // The key arrives through the X server at an unknown moment, so each round also finishes
    // whatever command has started by then.
    EXPECT_TRUE(pumpUntil([&] {
        f.finishCommand();
        return f.h.commands.size() == 2;
    })) << "a new press acts again";
}
