#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace vt {

// A Spotify login: the access token, the token that renews it, and when the
// access token expires. Stored as JSON with the expiry in seconds since
// 1 January 2001.
struct SpotifyLogin {
    QString access;
    QString refresh;
    QDateTime expires;

    QByteArray toJson() const;
    // Nothing when a member is missing or of the wrong type.
    static std::optional<SpotifyLogin> fromJson(const QByteArray& json);
};

} // namespace vt
