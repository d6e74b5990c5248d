/*
 * Owns the settings window and its menu bar, both built by the first open() and kept hidden
 * between uses. Each later open() decides from the window's visibility whether to reset and centre
 * it or just bring it forward. Signals from the shortcuts service refill the menus, and a chosen
 * item goes through one replaceable function to the player model. The menus are held by guarded
 * pointers because they die with the window.
 */
#include "SettingsScene.h"

#include "PlayerSettings.h"

#include "appstate/PlayerShortcuts.h"
#include "model/PlayerModel.h"
#include "platform/AppearanceMenu.h"
#include "platform/X11WindowGroup.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace vt {

namespace {

// Shown beside the item; it acts only while the menu itself has the keys.
void showKeyEquivalent(QAction* action, const QKeySequence& keys)
{
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setShortcutVisibleInContextMenu(true);
}

} // namespace

SettingsScene::SettingsScene(const SettingsServices& services, PlayerModel* player, Perform perform,
                             Accessibility* accessibility, QObject* parent)
    : QObject(parent), m_services(services), m_playerModel(player), m_perform(std::move(perform)),
      m_accessibility(accessibility)
{
    // The model is held by a QPointer, so an item chosen after the player is gone does nothing.
    if (!m_perform) {
        m_perform = [this](PlayerShortcutAction action) {
            if (m_playerModel) {
                PlayerShortcutActions::perform(action, *m_playerModel);
            }
        };
    }
    if (m_services.shortcuts) {
        for (auto signal : {&PlayerShortcuts::bindingsChanged, &PlayerShortcuts::recordingChanged}) {
            connect(m_services.shortcuts, signal, this, &SettingsScene::rebuildMenus);
        }
    }
}

SettingsScene::~SettingsScene()
{
    // The pages end a recording as they go; the menus go with them.
    if (m_services.shortcuts) {
        // Cut before the window is deleted: a recording ended during its destruction would
        // otherwise call rebuildMenus() on menus being torn down.
        disconnect(m_services.shortcuts, nullptr, this, nullptr);
    }
    // The window was made without a parent, so it is deleted here; if it was never opened the
    // pointer is null and delete does nothing.
    delete m_window;
}

void SettingsScene::build()
{
    m_window = new PlayerSettings(m_services, m_accessibility);
    // Closing only hides the window, which lets open() show the same one again.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_menuBar = new QMenuBar(m_window);
    // Menus are windows of their own, which take no palette from the
    // settings window: each follows the appearance itself.
    const auto addMenu = [this](const QString& title) {
        auto* menu = new AppearanceMenu(m_menuBar, m_accessibility);
        menu->setTitle(title);
        m_menuBar->addMenu(menu);
        return menu;
    };
    QMenu* application = addMenu(QStringLiteral("Versetide"));
    QAction* settings = application->addAction(QStringLiteral("Settings…"), this, [this] { open(); });
    showKeyEquivalent(settings, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_playback = addMenu(QStringLiteral("Playback"));
    m_player = addMenu(QStringLiteral("Player"));
    m_window->layout()->setMenuBar(m_menuBar);
    rebuildMenus();
}

void SettingsScene::fill(QMenu* menu, std::initializer_list<PlayerShortcutAction> actions)
{
    // Also deletes the old items, as the menu owns the actions it made.
    menu->clear();
    PlayerShortcuts* shortcuts = m_services.shortcuts;
    for (PlayerShortcutAction action : actions) {
        QString title = PlayerShortcutActions::title(action);
        QAction* item =
            menu->addAction(title.replace(u'&', QStringLiteral("&&")), this, [this, action] { m_perform(action); });
        const auto binding = shortcuts ? shortcuts->binding(action) : std::nullopt;
        if (binding && !shortcuts->recording()) {
            showKeyEquivalent(item, binding->keySequence());
        }
    }
}

void SettingsScene::rebuildMenus()
{
    // Bindings can change before the first open(), when there are no menus yet; build() fills them
    // itself.
    if (!m_menuBar || !m_playback || !m_player) {
        return;
    }
    using A = PlayerShortcutAction;
    fill(m_playback, {A::playPause, A::next, A::previous});
    fill(m_player, {A::lyrics, A::controls, A::layout, A::pin, A::larger, A::smaller, A::resetSize});
}

void SettingsScene::open(std::optional<SettingsPage> page, const QWidget* player)
{
    // Both flags are read before anything below changes them: build() sets m_window, and show()
    // makes it visible.
    const bool made = !m_window;
    if (made) {
        build();
    }
    // Closed and opened again, the window is as a new settings view.
    const bool shownAnew = !m_window->isVisible();
    // A window just made has nothing to reset and only goes to a requested page. One already
    // visible, which includes a minimised one, is not reset.
    if (shownAnew && !made) {
        m_window->startOver(page.value_or(SettingsPage::general));
    } else if (page) {
        m_window->showPage(*page);
    }
    if (m_services.shortcuts) {
        m_services.shortcuts->start(m_playerModel);
    }
    if (shownAnew) {
        centreOn(player);
    }
    m_window->show();
    // Follows show(), which creates the native window; before that windowHandle() can be null.
    X11WindowGroup::keepInFrontOfGroup(m_window->windowHandle());
    // Clears only the minimised bit, so a maximised window stays maximised.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->raise();
    m_window->activateWindow();
}

void SettingsScene::centreOn(const QWidget* player)
{
    QScreen* screen = player ? player->screen() : nullptr;
    if (!screen) {
        screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return;
    }
    // A hidden window has no frame from the window manager: its own area is
    // what is centred, shrunk into the screen's free area where it is larger.
    const QRect area = screen->availableGeometry();
    // The limit in each direction is the free area or the minimum size, whichever is larger. A
    // width of 900 on an area of 800 becomes 800, but 850 if that is the minimum.
    const QSize fitted = m_window->size().boundedTo(area.size().expandedTo(m_window->minimumSize()));
    if (fitted != m_window->size()) {
        m_window->resize(fitted);
    }
    // When the minimum is wider than the area, as 850 on 800, the offset would be -25; it is held
    // at 0 so the left and top edges stay on the screen.
    m_window->move(area.x() + std::max(0, (area.width() - fitted.width()) / 2),
                   area.y() + std::max(0, (area.height() - fitted.height()) / 2));
}

} // namespace vt
