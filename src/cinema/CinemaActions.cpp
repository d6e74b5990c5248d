/*
 * Builds the player's actions menu from the host's state and connects each item to a call on the
 * host, its window or a hook. populate() reads titles, check marks and enabled states once, so it
 * has to run again before the menu can show a change. The handlers outlive that call: they hold
 * copies of the hooks they need and a QPointer to the host, and toggles read the host again when
 * triggered. Items that need the host do nothing once it is gone.
 */
#include "CinemaActions.h"

#include "CinemaHost.h"

#include "core/PlatformWording.h"
#include "platform/AppearanceMenu.h"
#include "platform/PlayerWindow.h"
#include "platform/WindowSystem.h"

#include <QActionGroup>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace vt::CinemaActions {

namespace {

// A single-choice picker: a submenu of exclusive, checkable options.
template <class T>
void addPicker(QMenu& menu, const QString& title, const std::vector<std::pair<T, QString>>& options, T current,
               std::function<void(T)> choose)
{
    QMenu* picker = menu.addMenu(title);
    auto* group = new QActionGroup(picker);
    group->setExclusive(true);
    for (const auto& [value, label] : options) {
        QAction* option = picker->addAction(label);
        option->setCheckable(true);
        // With a current value outside the options, no entry is checked.
        option->setChecked(value == current);
        group->addAction(option);
        // The value and the callback are copied because the options list is gone when the user
        // chooses. triggered, unlike toggled, stays silent for setChecked above and for the entry
        // the group unchecks. Picking the checked entry again still calls choose with the current
        // value.
        QObject::connect(option, &QAction::triggered, picker, [choose, value = value] { choose(value); });
    }
}

} // namespace

void toggleFullScreen(PlayerWindow& window)
{
    // The level and behaviour are set before the toggle, in both directions, so the change starts
    // from an ordinary window even when the pin had raised it.
    window.setLevel(PlayerWindow::normalLevel);
    window.setCollectionBehavior(PlayerWindow::managed | PlayerWindow::fullScreenPrimary);
    window.toggleFullScreen();
}

double steppedFontScale(double scale, double step)
{
    // A step from 1.75 by 0.1 ends at 1.8, and further steps up stay there.
    return std::clamp(scale + step, 0.6, 1.8);
}

void populate(QMenu& menu, CinemaHost& hostRef, const Hooks& hooks)
{
    menu.clear();
    QPointer<CinemaHost> host(&hostRef);
    // The menu is the connection's context object, so the handlers are disconnected when it is
    // destroyed.
    const auto act = [&menu](const QString& title, std::function<void()> action) {
        QAction* item = menu.addAction(title);
        QObject::connect(item, &QAction::triggered, &menu, std::move(action));
        return item;
    };

    QAction* open = act(QStringLiteral("Open current music app"), [host] {
        if (!host) {
            return;
        }
        // Looked up when clicked, not when built; without a playing application the click does
        // nothing.
        if (const auto application = host->playingApplicationURL()) {
            host->openApplication(*application);
        }
    });
    open->setEnabled(hostRef.snapshot().has_value());
    menu.addSeparator();

    addPicker<PlayerLayoutMode>(
        menu, QStringLiteral("Layout"),
        {{PlayerLayoutMode::full, QStringLiteral("Full")}, {PlayerLayoutMode::compact, QStringLiteral("Compact")}},
        hostRef.effectiveLayoutMode(), [host](PlayerLayoutMode mode) {
            if (host) {
                host->selectLayout(mode);
            }
        });
    addPicker<WidgetBackground>(menu, QStringLiteral("Background"),
                                {{WidgetBackground::standard, QStringLiteral("Solid")},
                                 {WidgetBackground::dynamic, QStringLiteral("Animated Artwork")},
                                 {WidgetBackground::glass, QStringLiteral("Liquid Glass")},
                                 {WidgetBackground::dynamicGlass, QStringLiteral("Tinted Glass")}},
                                hostRef.effectiveWidgetBackground(), [host](WidgetBackground background) {
                                    if (host) {
                                        host->setWidgetBackground(background);
                                    }
                                });
    // The tint picker depends on the background at build time, so choosing another background
    // above adds or removes it at the next populate().
    if (hostRef.effectiveWidgetBackground() == WidgetBackground::dynamicGlass) {
        addPicker<DynamicGlassTone>(menu, QStringLiteral("Tinted Glass tint"),
                                    {{DynamicGlassTone::black, QStringLiteral("Black")},
                                     {DynamicGlassTone::colored, QStringLiteral("Artwork color")}},
                                    hostRef.dynamicGlassTone(), [host](DynamicGlassTone tone) {
                                        if (host) {
                                            host->setDynamicGlassTone(tone);
                                        }
                                    });
    }
    // Native Wayland keeps no client above others: the item says so instead.
    const bool pinnable = !WindowSystem::nativeWayland();
    // The tick is part of the title, as the item is not checkable. Where pinning is impossible it
    // is left out even if the host says pinned.
    QAction* pin =
        act(pinnable && hostRef.pinned() ? QStringLiteral("\u2713 Always on Top") : QStringLiteral("Always on Top"),
            [host] {
                if (host) {
                    host->setPinned(!host->pinned());
                }
            });
    if (!pinnable) {
        pin->setEnabled(false);
        pin->setToolTip(PlatformWording::alwaysOnTopWaylandDetail());
        // QMenu does not show its items' tooltips unless told to.
        menu.setToolTipsVisible(true);
    }
    menu.addSeparator();

    act(hostRef.mediaControlsVisible() ? QStringLiteral("Hide media controls") : QStringLiteral("Show media controls"),
        [host] {
            if (host) {
                host->setMediaControlsVisible(!host->mediaControlsVisible());
            }
        });
    const bool lines = hostRef.hasLyricLines();
    // Missing lines outrank the show setting: with lyrics switched on but no lines, the title says
    // unavailable and the size submenu below is left out.
    const QString lyricsTitle = !lines ? QStringLiteral("Lyrics unavailable")
        : hostRef.showLyrics()         ? QStringLiteral("Hide lyrics")
                                       : QStringLiteral("Show lyrics");
    QAction* lyrics = act(lyricsTitle, [host, unavailable = hooks.unavailableLyrics] {
        if (!host) {
            return;
        }
        // Asked again at the click, since lines may have come or gone while the menu was open. The
        // action follows the present state even if the title is older.
        if (host->hasLyricLines()) {
            host->setShowLyrics(!host->showLyrics());
        } else if (unavailable) {
            unavailable();
        }
    });
    // Without lines the item is marked secondary but stays clickable, so that the click can reach
    // the unavailableLyrics hook. Loading is what disables it.
    AppearanceMenu::setSecondary(lyrics, !lines);
    lyrics->setEnabled(hostRef.presentation() != PlaybackPresentation::loadingLyrics());
    if (hostRef.showLyrics() && lines) {
        QMenu* size = menu.addMenu(QStringLiteral("Lyric size"));
        const auto step = [size, host](const QString& title, std::function<double(double)> next) {
            QAction* item = size->addAction(title);
            QObject::connect(item, &QAction::triggered, size, [host, next] {
                // The scale is read at the click, so a step starts from the present size: 1.0
                // becomes 0.9 or 1.1. The reset ignores the value it is given.
                if (host) {
                    host->setCinemaFontScale(next(host->cinemaFontScale()));
                }
            });
        };
        step(PlatformWording::smallerLyricsStep(), [](double scale) { return steppedFontScale(scale, -0.1); });
        step(PlatformWording::largerLyricsStep(), [](double scale) { return steppedFontScale(scale, 0.1); });
        step(PlatformWording::resetLyricsStep(), [](double) { return 1.0; });
    }
    menu.addSeparator();

    QAction* fullScreen =
        act(hostRef.cinemaWindowZoomed() ? QStringLiteral("Exit full screen") : QStringLiteral("Enter full screen"),
            [host] {
                // The host can be gone or have no window; either way the click is ignored.
                if (PlayerWindow* window = host ? host->window() : nullptr) {
                    toggleFullScreen(*window);
                }
            });
    // The desktop's full-screen key beside the item. The player's own key
    // filter serves it; here it acts only while the open menu has the keys.
    if constexpr (!PlatformWording::macWording) {
        fullScreen->setShortcut(QKeySequence(fullScreenKey));
        fullScreen->setShortcutContext(Qt::WidgetShortcut);
        // Qt can leave shortcuts out of context menus, depending on the platform, so showing this
        // one is requested.
        fullScreen->setShortcutVisibleInContextMenu(true);
    }
    act(QStringLiteral("Minimize"), [host] {
        if (PlayerWindow* window = host ? host->window() : nullptr) {
            window->miniaturize();
        }
    });
    act(QStringLiteral("Hide widget"), [host] {
        if (PlayerWindow* window = host ? host->window() : nullptr) {
            window->close();
        }
    });
    menu.addSeparator();

    act(QStringLiteral("Versetide Settings\u2026"), [hooks] {
        // settingsAction takes precedence, and openWindow is the fallback. Activation comes last,
        // after the window has been asked for, and runs even when neither hook is set. Each hook
        // is tested first because calling an empty std::function throws.
        if (hooks.settingsAction) {
            hooks.settingsAction();
        } else if (hooks.openWindow) {
            hooks.openWindow(QStringLiteral("settings"));
        }
        if (hooks.activate) {
            hooks.activate();
        }
    });
    act(QStringLiteral("Quit Versetide"), [terminate = hooks.terminate] {
        if (terminate) {
            terminate();
        }
    });
}

} // namespace vt::CinemaActions
