#pragma once

#include <QObject>

namespace vt {

// The desktop's Reduce Motion, Reduce Transparency and light or dark
// appearance, and whether its compositor blurs, with a signal whenever one of
// them changes.
class Accessibility : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool reduceMotion() const = 0;
    // Also true without a compositing manager, where nothing can be translucent.
    virtual bool reduceTransparency() const = 0;
    // The compositor blurs what lies behind a translucent window that asks
    // for it; where it does not, what lies behind shows through sharp.
    virtual bool blursBehind() const = 0;
    virtual bool darkAppearance() const = 0;

    // A DesktopAccessibility made on first use, unless a test installed another.
    static Accessibility& application();
    // Installs settings for the whole process; null restores the desktop's.
    static void setApplication(Accessibility* accessibility);

signals:
    void changed();
};

} // namespace vt
