/*
 * Builds request addresses below a configured base and turns JSON of an unexpected shape into
 * DecodingError.
 */
#include "SpotifyWeb.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace vt::SpotifyWeb {

QUrl below(const QUrl& base, const QString& path)
{
    QUrl url = base;
    QString prefix = url.path();
    // "/proxy/" and "/authorize" give "/proxy/authorize", without a double slash.
    while (prefix.endsWith(QLatin1Char('/'))) {
        prefix.chop(1);
    }
    url.setPath(prefix + path);
    // A null string removes the "?" as well, where an empty one would leave it.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QJsonObject parseObject(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // An array at the top is valid JSON too, hence the second test.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw DecodingError();
    }
    return document.object();
}

QJsonObject requiredObject(const QJsonValue& value)
{
    if (!value.isObject()) {
        throw DecodingError();
    }
    return value.toObject();
}

void requireUsable(const JsonFields& fields)
{
    if (!fields.usable()) {
        throw DecodingError();
    }
}

} // namespace vt::SpotifyWeb
