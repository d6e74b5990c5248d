#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace vt {

// Whether the application keeps an entry in the taskbar (regular) or lives
// in the system tray alone (accessory).
class ActivationPolicy {
public:
    enum class Policy { regular, accessory };

    virtual ~ActivationPolicy() = default;

    virtual void setPolicy(Policy policy) = 0;
    virtual Policy policy() const = 0;
    // The application's own windows (the player panel, the settings window)
    // follow the policy from now on.
    virtual void addWindow(QWidget* window) = 0;
    // Whether the desktop shows a system tray at all.
    virtual bool systemTrayAvailable() const = 0;

    static ActivationPolicy& application();
    // Tests put their own in place; nullptr restores the desktop's.
    static void setApplication(ActivationPolicy* policy);
};

// The application's own windows (the player panel and the settings window)
// skip the taskbar under the accessory policy; the states are
// set again each time a window is shown, since the window manager forgets
// them when a window is unmapped.
class WindowActivationPolicy final : public QObject, public ActivationPolicy {
    Q_OBJECT
public:
    explicit WindowActivationPolicy(QObject* parent = nullptr);

    void addWindow(QWidget* window) override;

    void setPolicy(Policy policy) override;
    Policy policy() const override { return m_policy; }
    bool systemTrayAvailable() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTo(QWidget* window) const;

    Policy m_policy = Policy::regular;
    QList<QPointer<QWidget>> m_windows;
};

} // namespace vt
