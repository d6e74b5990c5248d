/*
 * Turns an image's null state into a yes or no, warning once per object.
 */
#include "ImageAllocation.h"

namespace vt {

bool ImageAllocation::holds(const QImage& image, const QSize& size)
{
    if (!image.isNull()) {
        return true;
    }
    // The exchange reads and sets the flag in one step, so threads failing together log one
    // warning.
    if (!m_logged.exchange(true)) {
        qCWarning(m_category).noquote() << "no memory for" << m_what << "of" << size.width() << "x" << size.height()
                                        << "pixels: its frames are skipped";
    }
    return false;
}

} // namespace vt
