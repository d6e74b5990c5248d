/*
 * Makes the random and hashed strings of a sign-in request and checks the redirect that answers
 * it. The state given to callbackCode() must be the one sent with the request, since a callback is
 * tied to its sign-in by that comparison.
 */
#include "SpotifyOAuth.h"

#include "lyrics/SpicyLyricsError.h"
#include "platform/SecureRandom.h"

#include <QCryptographicHash>
#include <QUrl>
#include <QUrlQuery>

namespace vt::SpotifyOAuth {

namespace {

// This alphabet has no plus, slash or padding, so the text can go into a query without escaping.
QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

const QString callbackPath = QStringLiteral("/spotify/callback");

} // namespace

QString random()
{
    const auto bytes = SecureRandom::bytes(32);
    if (!bytes) {
        throw SpicyLyricsError::message(QStringLiteral("Could not create a secure login request."));
    }
    return base64Url(*bytes);
}

QString challenge(const QString& verifier)
{
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

std::optional<QString> callbackCode(const QString& target, const QString& state)
{
    if (!target.startsWith(callbackPath + QLatin1Char('?'))) {
        return std::nullopt;
    }
    // QUrl needs an absolute URL to parse the target, so a fixed origin is put in front; just the
    // path, fragment and query are examined.
    const QUrl url(QStringLiteral("http://127.0.0.1:8990") + target, QUrl::StrictMode);
    if (!url.isValid() || url.path(QUrl::FullyDecoded) != callbackPath || url.hasFragment()) {
        return std::nullopt;
    }
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    int states = 0;
    int codes = 0;
    bool stateMatches = false;
    QString code;
    // Counting exposes duplicates. With state "s1", "code=abc&state=s1" gives "abc", but adding
    // "&code=def" makes two codes and gives nothing. An error item refuses the callback even
    // beside a valid code, an empty state never matches, and unknown names are ignored.
    for (const auto& [name, value] : items) {
        if (name == QLatin1String("state")) {
            ++states;
            stateMatches = !value.isEmpty() && value == state;
        } else if (name == QLatin1String("code")) {
            ++codes;
            code = value;
        } else if (name == QLatin1String("error")) {
            return std::nullopt;
        }
    }
    if (states != 1 || !stateMatches || codes != 1 || code.isEmpty()) {
        return std::nullopt;
    }
    return code;
}

} // namespace vt::SpotifyOAuth
