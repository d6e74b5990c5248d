#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace vt {

// The facts and operations of the floating player window that the model
// uses. Levels and behaviours are the numbers the model reasons in; each
// implementation turns them into what its window system offers.
class PlayerWindow : public QObject {
    Q_OBJECT
public:
    static constexpr int normalLevel = 0;
    static constexpr int floatingLevel = 3;

    enum Behavior : quint64 {
        canJoinAllSpaces = 1u << 0,
        managed = 1u << 2,
        fullScreenPrimary = 1u << 7,
        fullScreenAuxiliary = 1u << 8,
        canJoinAllApplications = 1u << 18,
    };

    using QObject::QObject;

    virtual bool isFullScreen() const = 0;
    virtual bool isPanel() const = 0;
    virtual void setFloatingPanel(bool floating) = 0;
    virtual void setLevel(int level) = 0;
    virtual void setCollectionBehavior(quint64 behavior) = 0;

    virtual bool isVisible() const = 0;
    virtual bool isMiniaturized() const = 0;
    // Some part of the window can be seen (not covered, not off screen).
    virtual bool isExposed() const = 0;

    virtual void orderOut() = 0;
    // Brings the window forward without taking the keyboard focus.
    virtual void orderFront() = 0;
    virtual void deminiaturize() = 0;
    virtual void makeKeyAndOrderFront() = 0;

    // Enters full screen, or leaves it when in it.
    virtual void toggleFullScreen() = 0;
    virtual void miniaturize() = 0;
    // Hides the window; it stays alive, and showing the player brings it back.
    virtual void close() = 0;

signals:
    void exposureChanged();
    void miniaturized();
    void deminiaturized();
    // The window entered or left full screen (isFullScreen() tells which).
    void fullScreenChanged();
};

// A top-level widget as the player window: a frameless window that
// skips the pager (its taskbar entry is the activation policy's, since it
// stands for the application there); the level keeps it above others, and joining
// all spaces makes it sticky on every desktop. The states are EWMH states of
// the one native window (X11WindowStates), kept across hiding and showing.
class WidgetPlayerWindow final : public PlayerWindow {
    Q_OBJECT
public:
    explicit WidgetPlayerWindow(QWidget* widget, QObject* parent = nullptr);

    bool isFullScreen() const override;
    bool isPanel() const override { return true; }
    void setFloatingPanel(bool floating) override;
    void setLevel(int level) override;
    void setCollectionBehavior(quint64 behavior) override;
    bool isVisible() const override;
    bool isMiniaturized() const override;
    bool isExposed() const override;
    void orderOut() override;
    void orderFront() override;
    void deminiaturize() override;
    void makeKeyAndOrderFront() override;
    void toggleFullScreen() override;
    void miniaturize() override;
    void close() override;

    // A non-activating panel: ordering it front never takes the keyboard
    // focus from the application the user works in.
    void setActivatesWhenKey(bool activates) { m_activates = activates; }

    bool floatingPanel() const { return m_floating; }
    int level() const { return m_level; }
    quint64 collectionBehavior() const { return m_behavior; }
    // The frame the window had when it last asked for full screen; null
    // when full screen came from the window manager alone.
    QRect frameBeforeFullScreen() const { return m_frameBeforeFullScreen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyStates();

    QPointer<QWidget> m_widget;
    bool m_floating = false;
    int m_level = normalLevel;
    quint64 m_behavior = managed;
    bool m_fullScreen = false;
    QRect m_frameBeforeFullScreen;
    bool m_fullScreenAsked = false;
    bool m_statesPending = false;
    // Where the window was to show: sway, which centres it, is asked to
    // move it there once it is mapped.
    QPoint m_shownAt;
    QDeadlineTimer m_placing{0};
    bool m_activates = true;
};

} // namespace vt
