#pragma once

#include "SettingsAppearance.h"

#include <QColor>
#include <QObject>
#include <QPalette>

class QWidget;

namespace vt {

// What every settings control draws with: light or dark, the glass flag the
// window decided, and the two accessibility settings. The window owns one
// and installs it on its root; a control finds it through its parents (a
// control outside any window draws light and solid).
class SettingsLook : public QObject {
    Q_OBJECT
public:
    struct State {
        bool dark = false;
        bool glass = false;
        bool reduceMotion = false;
        bool reduceTransparency = false;

        bool operator==(const State&) const = default;
    };

    explicit SettingsLook(QObject* parent = nullptr);

    const State& state() const { return m_state; }
    bool dark() const { return m_state.dark; }
    bool glass() const { return m_state.glass; }
    bool reduceMotion() const { return m_state.reduceMotion; }
    bool reduceTransparency() const { return m_state.reduceTransparency; }
    // Emits changed() only on a real change.
    void setState(const State& state);

    QColor color(const SettingsAppearance::Neutral& neutral) const { return neutral.resolve(m_state.dark); }
    // The palette that Qt's own widgets (labels, pickers, buttons) take in the
    // settings window: text and secondary greys, card bases, accent highlight.
    QPalette palette() const;

    // Makes `look` the look of `root` and everything inside it.
    static void install(QWidget* root, SettingsLook* look);
    // The look of the nearest parent that has one; a shared light, solid look
    // when none has.
    static const SettingsLook& of(const QWidget* widget);

signals:
    void changed();

private:
    State m_state;
};

} // namespace vt
