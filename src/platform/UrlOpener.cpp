#include "UrlOpener.h"

#include <QDesktopServices>

namespace vt {

UrlOpener& UrlOpener::system()
{
    static DesktopUrlOpener opener;
    return opener;
}

bool DesktopUrlOpener::open(const QUrl& url)
{
    // The address goes over as one argument; no shell sees it.
    return QDesktopServices::openUrl(url);
}

} // namespace vt
