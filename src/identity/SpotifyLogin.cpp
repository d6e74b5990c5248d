/*
 * Converts a login to compact JSON and back, shifting the expiry between Qt's 1970 epoch in
 * milliseconds and the stored 2001 epoch in seconds. Both directions must use the same offset and
 * member names, or stored logins stop loading.
 */
#include "SpotifyLogin.h"

#include "SpotifyWeb.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// Seconds between 1 January 1970 and 1 January 2001, both UTC.
constexpr qint64 referenceOffsetMs = 978307200LL * 1000;

} // namespace

QByteArray SpotifyLogin::toJson() const
{
    // An expiry one minute after the start of 2001 UTC is stored as 60; earlier dates become
    // negative.
    const double expiry = double(expires.toMSecsSinceEpoch() - referenceOffsetMs) / 1000.0;
    return QJsonDocument(QJsonObject{
                             {QStringLiteral("access"), access},
                             {QStringLiteral("refresh"), refresh},
                             {QStringLiteral("expires"), expiry},
                         })
        .toJson(QJsonDocument::Compact);
}

std::optional<SpotifyLogin> SpotifyLogin::fromJson(const QByteArray& json)
{
    using SpotifyWeb::required;
    try {
        JsonFields object(SpotifyWeb::parseObject(json));
        const double number = required(object.number("expires"));
        // NaN would pass through the clamp below and leave llround() without a meaningful result.
        if (!std::isfinite(number)) {
            return std::nullopt;
        }
        // Far enough either way to mean "long ago" or "not soon", and still a date.
        const double expiry = std::clamp(number, -1.0e11, 1.0e11);
        SpotifyLogin login;
        login.access = required(object.text("access"));
        login.refresh = required(object.text("refresh"));
        // The clamp keeps the milliseconds within about 1.0e14, well inside qint64. Rounding stops
        // a product just below a whole millisecond from losing one.
        login.expires =
            QDateTime::fromMSecsSinceEpoch(qint64(std::llround(expiry * 1000)) + referenceOffsetMs, Qt::UTC);
        return login;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

} // namespace vt
