#pragma once

#include "DecodingError.h"

#include "core/JsonFields.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

namespace vt::SpotifyWeb {

// What the sign-in and the currently-playing poll share about Spotify's
// accounts service and Web API.

constexpr double requestTimeout = 60;
// Token and currently-playing replies are small; anything past this is not one.
constexpr qint64 maxReplyBytes = 1 << 20;

// `path` below the base's own path, without its query or fragment.
QUrl below(const QUrl& base, const QString& path);

// Replies and stored logins are read strictly: a required field is present
// and of its type, else the whole value is not one (DecodingError).
QJsonObject parseObject(const QByteArray& json);
QJsonObject requiredObject(const QJsonValue& value);
void requireUsable(const JsonFields& fields);

template <class T>
T required(const std::optional<T>& value)
{
    if (!value) {
        throw DecodingError();
    }
    return *value;
}

} // namespace vt::SpotifyWeb
