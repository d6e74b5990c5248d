/*
 * Finds a song's cover through a catalog search: searchURL() builds the request address, decode()
 * reads the reply, matchingResult() picks the fitting entry and coverURL() rewrites its cover
 * address to a larger size. None of them keeps state or sends the request; values pass from step
 * to step through the caller. A step that fails gives an empty optional, except coverURL(), which
 * falls back to its input.
 */
#include "ArtworkService.h"

#include "core/Endpoints.h"
#include "core/JsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vt {

namespace {

// Accents that a diacritic-insensitive comparison ignores: the combining
// diacritical blocks. Marks that carry letters of other scripts stay.
bool isDiacritic(char32_t c)
{
    // The ranges are inclusive. U+0301, the acute accent, is in the first; U+3099, the Japanese
    // voicing mark, is in none, so か and が stay different.
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)
        || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

} // namespace

std::optional<AppleSearchResponse> AppleSearchResponse::decode(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonValue results = document.object().value(QLatin1String("results"));
    if (!results.isArray()) {
        return std::nullopt;
    }
    AppleSearchResponse response;
    // One malformed entry rejects the whole reply, while an empty list decodes to a response
    // without results.
    for (const QJsonValue& item : results.toArray()) {
        if (!item.isObject()) {
            return std::nullopt;
        }
        JsonFields fields(item.toObject());
        Result result;
        result.trackName = fields.text("trackName");
        result.artistName = fields.text("artistName");
        result.collectionName = fields.text("collectionName");
        const std::optional<QString> artwork = fields.text("artworkUrl100");
        // Asked after all four reads, so that a wrong type in any of them counts.
        if (!fields.usable()) {
            return std::nullopt;
        }
        if (artwork) {
            // Strict parsing refuses an address with, say, a raw space instead of repairing it. A
            // missing address is no failure and leaves the field unset.
            const QUrl url(*artwork, QUrl::StrictMode);
            if (!url.isValid()) {
                return std::nullopt;
            }
            result.artworkUrl100 = url;
        }
        response.results.append(result);
    }
    return response;
}

namespace ArtworkService {

QString normalized(const QString& text)
{
    // Decomposing splits "é" into "e" and an accent that can be dropped alone; composing again
    // later rejoins what was split but kept. "Beyoncé!" ends as "beyonce", and "!!!" as an empty
    // string.
    const QString decomposed = text.toCaseFolded().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const char32_t c : decomposed.toUcs4()) {
        if (!isDiacritic(c)) {
            folded.append(QString::fromUcs4(&c, 1));
        }
    }
    const QString composed = folded.normalized(QString::NormalizationForm_C);
    QString kept;
    kept.reserve(composed.size());
    for (const char32_t c : composed.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c)) {
            kept.append(QString::fromUcs4(&c, 1));
        }
    }
    return kept;
}

std::optional<AppleSearchResponse::Result> matchingResult(const QList<AppleSearchResponse::Result>& results,
                                                          const QString& title, const QString& artist,
                                                          const QString& album)
{
    const QString wantedTitle = normalized(title);
    const QString wantedArtist = normalized(artist);
    const QString wantedAlbum = normalized(album);
    if (wantedTitle.isEmpty() || wantedArtist.isEmpty()) {
        return std::nullopt;
    }
    for (const AppleSearchResponse::Result& result : results) {
        // A missing title or artist becomes empty and cannot equal the wanted text, which is not
        // empty here. An album that normalizes to empty sets no condition.
        if (normalized(result.trackName.value_or(QString())) == wantedTitle
            && normalized(result.artistName.value_or(QString())) == wantedArtist
            && (wantedAlbum.isEmpty() || normalized(result.collectionName.value_or(QString())) == wantedAlbum)) {
            return result;
        }
    }
    return std::nullopt;
}

std::optional<QUrl> searchURL(const QUrl& base, const QString& title, const QString& artist)
{
    if (!Endpoints::isUsableBase(base)) {
        return std::nullopt;
    }
    // Every reserved character is encoded, so "+" and "&" in a title reach
    // the service as text rather than as a space or a new query item.
    const QByteArray term = QUrl::toPercentEncoding(title + QLatin1Char(' ') + artist);
    QUrl url = base;
    url.setPath(QStringLiteral("/search"));
    // The term is already encoded: "A+B" by "C" arrives as "A%2BB%20C", and strict mode takes
    // those sequences as they are.
    url.setQuery(QString::fromLatin1("term=" + term + "&entity=song&limit=25"), QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

QUrl coverURL(const QUrl& artworkUrl100)
{
    QString text = artworkUrl100.toString(QUrl::FullyEncoded);
    // An address without this size text passes through unchanged.
    text.replace(QStringLiteral("100x100"), QStringLiteral("1000x1000"));
    const QUrl wide(text, QUrl::StrictMode);
    return wide.isValid() ? wide : artworkUrl100;
}

} // namespace ArtworkService

} // namespace vt
