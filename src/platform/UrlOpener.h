#pragma once

#include <QUrl>

namespace vt {

// Hands an address to the user's default browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // False when no application took the address.
    virtual bool open(const QUrl& url) = 0;

    // The platform's opener.
    static UrlOpener& system();
};

class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override;
};

} // namespace vt
