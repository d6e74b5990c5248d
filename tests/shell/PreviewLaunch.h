#pragma once

#include "model/PlayerModel.h"
#include "shell/PlayerOverlayPanel.h"
#include "shell/VersetideApp.h"
#include "support/EventLoop.h"

#include <QWindow>

namespace vt::test {

// Starts the model on the demonstration song and launches the application
// with it, as "--preview" does: the player panel once its window shows, or
// null if it never does.
inline PlayerOverlayPanel* launchPreview(PlayerModel& model, VersetideApp& app)
{
    StartupOptions options;
    options.arguments = {QStringLiteral("versetide"), QStringLiteral("--preview")};
    model.start(options);
    app.launch();
    PlayerOverlayPanel* panel = app.playerPanel();
    const bool shown = panel && pumpUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed(); });
    return shown ? panel : nullptr;
}

} // namespace vt::test
