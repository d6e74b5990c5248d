#pragma once

// Header only, as SettingsMenus.h: the settings' bubbles opened on a real
// desktop, for the tests of each window manager and compositor.

#include "settings/IntegrationSettings.h"
#include "settings/PlayerSettings.h"
#include "settings/SettingsInformation.h"
#include "settings/SettingsPopover.h"
#include "settings/SettingsScene.h"
#include "settings/SpotifastConnectionSettings.h"

#include "shell/PlayerOverlayPanel.h"
#include "shell/PreviewLaunch.h"

#include "PreviewSettingsApp.h"

#include "support/EventLoop.h"
#include "support/ScriptedLoginItem.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace vt::test {

// An (i) button that opens a bubble, found on its page.
struct BubbleOpener {
    const char* name;
    std::function<QAbstractButton*(PlayerSettings*)> find;
};

inline const BubbleOpener bubbleOpeners[] = {
    {"launch-at-login",
     [](PlayerSettings* settings) -> QAbstractButton* {
         settings->showPage(SettingsPage::general);
         for (auto* button : settings->findChildren<SettingsInformation*>()) {
             if (button->accessibleName() == QLatin1String("About Launch at Login")) {
                 return button;
             }
         }
         return nullptr;
     }},
    {"spotifast-setup",
     [](PlayerSettings* settings) -> QAbstractButton* {
         settings->showPage(SettingsPage::integrations);
         auto* page = settings->scrollArea()->findChild<IntegrationSettings*>();
         return page && page->spotifast() ? page->spotifast()->informationButton() : nullptr;
     }},
};

// The player as the application launches it, with the General page's
// startup group for its bubble.
inline PlayerOverlayPanel* launchPlayer(PreviewSettingsApp& preview)
{
    preview.loginItem = std::make_shared<ScriptedLoginItem>();
    return launchPreview(*preview.model, preview.app);
}

// The settings window opened as the tray opens it, once it has the focus.
inline PlayerSettings* openSettings(PreviewSettingsApp& preview)
{
    preview.app.openWindow(QStringLiteral("settings"));
    PlayerSettings* settings = preview.scene->window();
    const bool focused = pumpUntil(
        [&] { return settings->windowHandle() && settings->windowHandle()->isExposed() && settings->isActiveWindow(); },
        5000);
    return focused ? settings : nullptr;
}

// Scrolls the opener into view and waits until a window just tiled has
// laid its page out at its new size; false when the opener keeps moving.
inline bool bringIntoView(PlayerSettings* settings, QAbstractButton* opener)
{
    settings->scrollArea()->ensureWidgetVisible(opener, 0, 200);
    QPoint last;
    return pumpUntil(
        [&] {
            QTest::qWait(300);
            return std::exchange(last, opener->mapToGlobal(QPoint(0, 0))) == last;
        },
        5000);
}

// Clicks the opener with `click` and answers the bubble it opened, once it
// shows; the answer clears when the bubble closes (it deletes itself).
inline QPointer<SettingsPopover> openBubble(QAbstractButton* opener, const std::function<bool(QWidget*)>& click)
{
    if (!click(opener)) {
        return nullptr;
    }
    QPointer<SettingsPopover> popover;
    pumpUntil(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* candidate = qobject_cast<SettingsPopover*>(top);
                if (candidate && candidate->opener() == opener && candidate->isVisible()) {
                    popover = candidate;
                }
            }
            return popover && popover->windowHandle() && popover->windowHandle()->isExposed();
        },
        5000);
    return popover;
}

// Whether `bubble` (where the display shows it) lies beside its opener as it
// lies now: a window the tiling manager has just laid out may have moved it
// since the click.
inline ::testing::AssertionResult besideOpener(const QRect& bubble, const QWidget& opener)
{
    const QRect at(opener.mapToGlobal(QPoint(0, 0)), opener.size());
    const bool below = bubble.top() == at.bottom() + 4;
    const bool above = bubble.bottom() == at.top() - 5;
    if ((below || above) && bubble.left() <= at.center().x() && bubble.right() >= at.center().x()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the bubble at " << bubble.x() << "," << bubble.y() << " " << bubble.width()
                                         << "x" << bubble.height() << ", its opener at " << at.x() << "," << at.y()
                                         << " " << at.width() << "x" << at.height();
}

} // namespace vt::test
