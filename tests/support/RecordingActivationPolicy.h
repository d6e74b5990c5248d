#pragma once

#include "platform/ActivationPolicy.h"

#include <QList>

namespace vt::test {

// Keeps every policy it was given; the test decides whether a tray exists.
class RecordingActivationPolicy final : public ActivationPolicy {
public:
    void setPolicy(Policy policy) override { applied.append(policy); }
    Policy policy() const override { return applied.isEmpty() ? Policy::regular : applied.last(); }
    bool systemTrayAvailable() const override { return trayAvailable; }
    void addWindow(QWidget* window) override { windows.append(window); }

    QList<Policy> applied;
    QList<QWidget*> windows;
    bool trayAvailable = true;
};

} // namespace vt::test
