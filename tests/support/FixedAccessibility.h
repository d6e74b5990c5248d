/*
 * Replaces the system's accessibility settings with four flags that a test can switch, read by
 * inline getters and written by setters that announce the change.
 */
#pragma once

#include "platform/Accessibility.h"

namespace vt::test {

// Settings that hold what the test sets; every change emits changed().
class FixedAccessibility final : public Accessibility {
    Q_OBJECT
public:
    using Accessibility::Accessibility;

    bool reduceMotion() const override { return m_reduceMotion; }
    bool reduceTransparency() const override { return m_reduceTransparency; }
    bool darkAppearance() const override { return m_dark; }
    bool blursBehind() const override { return m_blursBehind; }

    void setReduceMotion(bool on);
    void setReduceTransparency(bool on);
    void setDarkAppearance(bool on);
    void setBlursBehind(bool on);

private:
    bool m_reduceMotion = false;
    bool m_reduceTransparency = false;
    // A new object reports a dark appearance and blur behind, with both reductions off.
    bool m_dark = true;
    bool m_blursBehind = true;
};

} // namespace vt::test
