/*
 * Builds the shipped set of service addresses once and decides which addresses a request may use.
 * Web addresses from the compiled-in defaults pass through base(), which empties those that
 * isUsableBase refuses; plain texts are taken as they are.
 */
#include "Endpoints.h"

#include "EndpointDefaults.h"

#include <QHostAddress>

namespace vt {

namespace {

// A misconfigured base (not https, not loopback) counts as not configured.
QUrl base(const char* text)
{
    const QUrl url(QString::fromUtf8(text));
    return Endpoints::isUsableBase(url) ? url : QUrl();
}

} // namespace

const Endpoints& Endpoints::shipped()
{
    // Values are matched to members by position, so their order must follow the struct. Two
    // swapped addresses would still compile.
    static const Endpoints endpoints{
        base(endpoint_defaults::lrclibBase),
        base(endpoint_defaults::spotifyAccountsBase),
        base(endpoint_defaults::spotifyApiBase),
        base(endpoint_defaults::catalogSearchBase),
        base(endpoint_defaults::lyricsBackendBase),
        base(endpoint_defaults::spicyApiBase),
        base(endpoint_defaults::spicyProfileSite),
        QString::fromUtf8(endpoint_defaults::spotifyTrackLinkHost),
        QString::fromUtf8(endpoint_defaults::imageHosts).split(QLatin1Char(','), Qt::SkipEmptyParts),
        QString::fromUtf8(endpoint_defaults::spicyKeyPrefix),
        QString::fromUtf8(endpoint_defaults::spicyKeyPrefixAlt),
        QString::fromUtf8(endpoint_defaults::spotifyClientId),
        QString::fromUtf8(endpoint_defaults::spicySecretKeyPrefix),
        base(endpoint_defaults::spicyDeveloperSite),
        base(endpoint_defaults::productSite),
        QString::fromUtf8(endpoint_defaults::supportEmail),
        base(endpoint_defaults::lrclibSite),
        base(endpoint_defaults::mediaRemoteAdapterPage),
    };
    return endpoints;
}

bool Endpoints::isLoopback(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    // Only an IP literal parses here. A host name other than localhost gives a null address and is
    // not loopback, even if it would resolve to this machine.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool Endpoints::isUsableBase(const QUrl& base)
{
    if (!base.isValid() || base.host().isEmpty()) {
        return false;
    }
    const QString scheme = base.scheme().toLower();
    // http to localhost passes, http to another named host fails, and https passes for either.
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopback(base));
}

} // namespace vt
