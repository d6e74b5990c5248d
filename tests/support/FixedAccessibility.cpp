/*
 * Each setter stores its value and then emits changed(), so a slot reads the new value; setting
 * the same value again emits too.
 */
#include "FixedAccessibility.h"

namespace vt::test {

void FixedAccessibility::setReduceMotion(bool on)
{
    m_reduceMotion = on;
    emit changed();
}

void FixedAccessibility::setReduceTransparency(bool on)
{
    m_reduceTransparency = on;
    emit changed();
}

void FixedAccessibility::setDarkAppearance(bool on)
{
    m_dark = on;
    emit changed();
}

void FixedAccessibility::setBlursBehind(bool on)
{
    m_blursBehind = on;
    emit changed();
}

} // namespace vt::test
