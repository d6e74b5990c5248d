#pragma once

#include "platform/PlayerWindow.h"

#include <QStringList>

#include <optional>

namespace vt::test {

// A player window that keeps what it was told: the raw level, behaviour and
// floating flag, and every order in sequence. The test sets its state
// (visible, miniaturized, exposed, full screen) and announces changes
// through the base class's signals.
class RecordingPlayerWindow final : public PlayerWindow {
    Q_OBJECT
public:
    explicit RecordingPlayerWindow(bool panel = true, QObject* parent = nullptr);

    bool isFullScreen() const override { return fullScreen; }
    bool isPanel() const override { return m_panel; }
    void setFloatingPanel(bool floating) override;
    void setLevel(int level) override;
    void setCollectionBehavior(quint64 behavior) override;
    bool isVisible() const override { return visible; }
    bool isMiniaturized() const override { return miniaturizedState; }
    bool isExposed() const override { return exposed; }
    void orderOut() override;
    void orderFront() override;
    void deminiaturize() override;
    void makeKeyAndOrderFront() override;
    // Full screen flips at once and is announced; close hides.
    void toggleFullScreen() override;
    void miniaturize() override;
    void close() override;

    // Set by the test.
    bool fullScreen = false;
    bool visible = true;
    bool miniaturizedState = false;
    bool exposed = true;

    // What the model asked for; -1 and unset before any request.
    int level = -1;
    std::optional<quint64> behavior;
    std::optional<bool> floatingPanel;
    QStringList orders;

private:
    bool m_panel;
};

} // namespace vt::test
