#pragma once

#include "shell/PlayerMenuHost.h"

#include <QStringList>

namespace vt::test {

// A menu host whose state the test sets; every request is recorded in order
// ("perform next", "showPlayer", "openWindow settings", "activate",
// "terminate"). notify() announces a change as the model's adapter would.
// Header-only and without its own meta-object, so that only the tests that
// use it link the shell.
class FakePlayerMenuHost final : public PlayerMenuHost {
public:
    const std::optional<MusicSnapshot>& snapshot() const override { return song; }
    bool isPlaying() const override { return playing; }
    bool hasPlayerWindow() const override { return window; }
    void perform(Command command) override
    {
        switch (command) {
        case Command::togglePlayback:
            calls.append(QStringLiteral("perform togglePlayback"));
            return;
        case Command::next:
            calls.append(QStringLiteral("perform next"));
            return;
        case Command::previous:
            calls.append(QStringLiteral("perform previous"));
            return;
        case Command::advanceShuffle:
            calls.append(QStringLiteral("perform advanceShuffle"));
            return;
        case Command::advanceRepeat:
            calls.append(QStringLiteral("perform advanceRepeat"));
            return;
        case Command::seek:
            calls.append(QStringLiteral("perform seek"));
            return;
        }
    }
    void showPlayer() override { calls.append(QStringLiteral("showPlayer")); }
    void openWindow(const QString& identifier) override { calls.append(QStringLiteral("openWindow ") + identifier); }
    void activate() override { calls.append(QStringLiteral("activate")); }
    void terminate() override { calls.append(QStringLiteral("terminate")); }

    void notify() { emit changed(); }

    std::optional<MusicSnapshot> song;
    bool playing = false;
    bool window = false;
    QStringList calls;
};

} // namespace vt::test
