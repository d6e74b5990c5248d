/*
 * Turns the JSON reply for one track into a timeline, credits and line markings, or throws.
 * parse() settles the document and its recording id first, then the overall shape, then the
 * credits, and only then builds lines. The line builders fill a shared Lines value, whose sets and
 * map point at lines by id. Unusable words and lines are skipped, while a reply left without a
 * single line is refused. Timed lines are sorted by start at the end.
 */
#include "SpicyLyricsParser.h"

#include "SpicyLyricsError.h"

#include "core/HorizontalSpace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vt {

JsonReadError::JsonReadError(const QJsonParseError& error) : UserError(error.errorString()), m_error(error)
{
}

namespace SpicyLyricsService {

namespace {

const QString unsupportedResponse = QStringLiteral("Spicy Lyrics returned an unsupported or mismatched response.");

// Ids only need to be unique within the program; a long song makes thousands
// of them, so they come from the fast generator rather than a system call each.
QUuid newID()
{
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    uchar bytes[16];
    std::memcpy(bytes, words, sizeof bytes);
    // Six bits are fixed and 122 stay random: 0xAB at byte 6 becomes 0x4B, and 0xFF at byte 8
    // becomes 0xBF.
    bytes[6] = uchar((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = uchar((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(QByteArrayView(bytes, sizeof bytes));
}

// Accepts only a JSON number that is finite and not negative: 0 and 12.5 pass, while -0.5, null
// and the string "12.5" give nothing. Callers can therefore compare times without meeting NaN.
std::optional<double> validTime(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double time = value.toDouble();
    if (!std::isfinite(time) || time < 0) {
        return std::nullopt;
    }
    return time;
}

// An empty array passes, since no element breaks the rule. An empty Content thus gets through the
// shape check in parse() and is left for the later check on made.lines.
bool isArrayOfObjects(const QJsonValue& value)
{
    if (!value.isArray()) {
        return false;
    }
    const QJsonArray array = value.toArray();
    return std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isObject(); });
}

bool isNonEmptyString(const QJsonValue& value)
{
    return value.isString() && !value.toString().isEmpty();
}

QString sourceLabel(const QJsonValue& source)
{
    const QString text = source.isString() ? source.toString() : QString();
    if (text == QLatin1String("spicy_lyrics")) {
        return QStringLiteral("Spicy Lyrics");
    }
    if (text == QLatin1String("apple_music")) {
        return QStringLiteral("Apple Music");
    }
    if (text == QLatin1String("spotify")) {
        return QStringLiteral("Spotify");
    }
    return QStringLiteral("Unknown");
}

// Blank names are dropped, but one element that is not a string discards the whole credit: ["Ann
// ", "", "Bo"] gives "Written by: Ann, Bo", and ["Ann", 5] gives nothing. A missing credit is not
// an error.
std::optional<SpicyCredit> writersCredit(const QJsonValue& writers)
{
    if (!writers.isArray()) {
        return std::nullopt;
    }
    QStringList names;
    for (const QJsonValue& value : writers.toArray()) {
        if (!value.isString()) {
            return std::nullopt;
        }
        const QString name = value.toString().trimmed();
        if (!name.isEmpty()) {
            names.append(name);
        }
    }
    if (names.isEmpty()) {
        return std::nullopt;
    }
    return SpicyCredit{QStringLiteral("Written by: ") + names.join(QLatin1String(", ")), std::nullopt};
}

bool isAllNumeric(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isNumber(); });
}

// Prefers the person's own url and falls back to a link built from a numeric id. A url that fails
// a test is passed over, not reported, so a bad url with a usable id still gives a link.
std::optional<QUrl> profileLink(const QJsonObject& person, const Endpoints& endpoints)
{
    const QJsonValue url = person.value(QLatin1String("url"));
    if (url.isString() && url.toString().startsWith(QLatin1String("https:"))) {
        const QUrl link(url.toString(), QUrl::StrictMode);
        if (link.isValid() && link.scheme() == QLatin1String("https") && !link.host().isEmpty()) {
            return link;
        }
    }
    const QJsonValue id = person.value(QLatin1String("id"));
    if (id.isString() && isAllNumeric(id.toString()) && Endpoints::isUsableBase(endpoints.spicyProfileSite)) {
        // Trailing slashes go first so the joined path has no double slash: a base path of /a/
        // with id 42 gives /a/uid/42. The base's own query and fragment are cleared so they do not
        // end up on the profile link.
        QUrl link = endpoints.spicyProfileSite;
        QString path = link.path();
        while (path.endsWith(QLatin1Char('/'))) {
            path.chop(1);
        }
        link.setPath(path + QLatin1String("/uid/") + id.toString());
        link.setQuery(QString());
        link.setFragment(QString());
        return link;
    }
    return std::nullopt;
}

// Appends the uploader's credit, then the maker's. The uploader is required; the maker may be
// absent or null, but once present needs a name and a link just as the uploader does. A throw here
// ends parse(), so lyrics are not returned without the attribution.
void addAttribution(const QJsonObject& body, const Endpoints& endpoints, QList<SpicyCredit>& credits)
{
    const QJsonValue attribution = body.value(QLatin1String("UploadAttribution"));
    if (!attribution.isObject()) {
        throw SpicyLyricsError::message(QStringLiteral("Community lyrics are missing creator attribution."));
    }
    const QJsonObject roles = attribution.toObject();
    for (const QString& role : {QStringLiteral("Uploader"), QStringLiteral("Maker")}) {
        const QJsonValue value = roles.value(role);
        if (role == QLatin1String("Maker") && (value.isUndefined() || value.isNull())) {
            continue;
        }
        const QString lower = role.toLower();
        const QJsonObject person = value.toObject();
        const QJsonValue username = person.value(QLatin1String("username"));
        const QString name = username.isString() ? username.toString().trimmed() : QString();
        if (!value.isObject() || name.isEmpty()) {
            throw SpicyLyricsError::message(QStringLiteral("Community lyrics are missing ") + lower
                                            + QStringLiteral(" attribution."));
        }
        const std::optional<QUrl> link = profileLink(person, endpoints);
        if (!link) {
            throw SpicyLyricsError::message(QStringLiteral("Community lyrics are missing a ") + lower
                                            + QStringLiteral(" profile link."));
        }
        credits.append(SpicyCredit{role + QStringLiteral(": ") + name, link});
    }
}

// What the line builders collect. The sets and the map refer to lines by id rather than position,
// so sorting the list later leaves them correct.
struct Lines {
    QList<LyricLine> lines;
    QSet<QUuid> background;
    QSet<QUuid> opposite;
    QHash<QUuid, QUuid> parents;
};

bool isOppositeAligned(const QJsonObject& item)
{
    const QJsonValue value = item.value(QLatin1String("OppositeAligned"));
    return value.isBool() && value.toBool();
}

// Makes one timed line from a group, or nothing when Syllables is not an array, an element is not
// an object, or no syllable is usable. A syllable with missing text or bad times is skipped and
// the rest of the group is kept.
std::optional<LyricLine> groupLine(const QJsonObject& group)
{
    const QJsonValue syllables = group.value(QLatin1String("Syllables"));
    if (group.isEmpty() || !syllables.isArray()) {
        return std::nullopt;
    }
    const QJsonArray parts = syllables.toArray();
    QList<LyricWord> words;
    words.reserve(parts.size());
    qsizetype length = 0;
    for (const QJsonValue& value : parts) {
        // One element that is not an object spoils the whole group.
        if (!value.isObject()) {
            return std::nullopt;
        }
        const QJsonObject syllable = value.toObject();
        const QJsonValue textValue = syllable.value(QLatin1String("Text"));
        if (!textValue.isString()) {
            continue;
        }
        QString text = textValue.toString();
        const auto start = validTime(syllable.value(QLatin1String("StartTime")));
        const auto end = validTime(syllable.value(QLatin1String("EndTime")));
        if (text.isEmpty() || !start || !end || *end < *start) {
            continue;
        }
        const QJsonValue partOfWord = syllable.value(QLatin1String("IsPartOfWord"));
        // The flag joins a syllable to the one after it, and anything but true ends the word with
        // a space: "Hel" flagged and "lo" unflagged make "Hello ". The space stays in the word's
        // text; only the line's text is trimmed.
        if (!(partOfWord.isBool() && partOfWord.toBool())) {
            text += QLatin1Char(' ');
        }
        length += text.size();
        words.append(LyricWord{.id = newID(), .text = std::move(text), .start = *start, .end = *end});
    }
    if (words.isEmpty()) {
        return std::nullopt;
    }
    QString text;
    text.reserve(length);
    for (const LyricWord& word : words) {
        text += word.text;
    }
    // Each bound falls back on its own to the words: with words from 1.0 to 1.4 and 1.4 to 2.0, a
    // group StartTime of 0.9 and no EndTime give 0.9 to 2.0. Both are taken before the words are
    // moved into the line.
    const auto groupStart = validTime(group.value(QLatin1String("StartTime")));
    const auto groupEnd = validTime(group.value(QLatin1String("EndTime")));
    const double start = groupStart.value_or(words.first().start);
    const double end = groupEnd.value_or(words.last().end);
    return LyricLine{
        .id = newID(),
        .text = HorizontalSpace::trimmed(text),
        .start = start,
        .end = end,
        .words = std::move(words),
    };
}

void syllableLines(const QJsonArray& content, Lines& out)
{
    for (const QJsonValue& value : content) {
        const QJsonObject item = value.toObject();
        static const QJsonValue vocal(QStringLiteral("Vocal"));
        if (item.value(QLatin1String("Type")) != vocal) {
            continue;
        }
        // The lead goes in first so that its id is known when the background groups after it look
        // for a parent.
        QList<std::pair<QJsonObject, bool>> groups; // group, is background
        const QJsonValue lead = item.value(QLatin1String("Lead"));
        if (lead.isObject()) {
            groups.append({lead.toObject(), false});
        }
        const QJsonValue background = item.value(QLatin1String("Background"));
        if (isArrayOfObjects(background)) {
            for (const QJsonValue& group : background.toArray()) {
                groups.append({group.toObject(), true});
            }
        }
        const bool opposite = isOppositeAligned(item);
        std::optional<QUuid> leadLine;
        // A lead that yields no line leaves leadLine unset, so its backgrounds are still added and
        // marked but get no parent.
        for (const auto& [group, isBackground] : groups) {
            std::optional<LyricLine> line = groupLine(group);
            if (!line) {
                continue;
            }
            const QUuid id = line->id;
            out.lines.append(std::move(*line));
            if (isBackground) {
                out.background.insert(id);
                if (leadLine) {
                    out.parents.insert(id, *leadLine);
                }
            } else {
                leadLine = id;
            }
            if (opposite) {
                out.opposite.insert(id);
            }
        }
    }
}

// With timed false, times in the reply are ignored and the line is kept without them. With timed
// true, a line lacking a valid start or end, or ending before it starts, is dropped; equal times
// are allowed.
void lineLines(const QJsonArray& content, bool timed, Lines& out)
{
    for (const QJsonValue& value : content) {
        const QJsonObject item = value.toObject();
        const QJsonValue text = item.value(QLatin1String("Text"));
        if (!isNonEmptyString(text)) {
            continue;
        }
        LyricLine line{.id = newID(), .text = text.toString()};
        if (timed) {
            const auto start = validTime(item.value(QLatin1String("StartTime")));
            const auto end = validTime(item.value(QLatin1String("EndTime")));
            if (!start || !end || *start > *end) {
                continue;
            }
            line.start = start;
            line.end = end;
        }
        // Comes after the last continue, so a dropped line's id never enters the set, and before
        // the move, which gives the line away.
        if (isOppositeAligned(item)) {
            out.opposite.insert(line.id);
        }
        out.lines.append(std::move(line));
    }
}

} // namespace

SpicyLyricsResult parse(const QByteArray& body, const QString& expectedID, const Endpoints& endpoints)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        throw JsonReadError(error);
    }
    if (!document.isObject() && !document.isArray()) {
        // A lone scalar is no document for the reader either.
        throw JsonReadError(QJsonParseError{0, QJsonParseError::IllegalValue});
    }

    const QJsonObject root = document.object();
    const QJsonValue bodyValue = root.value(QLatin1String("Body"));
    const QJsonObject lyrics = bodyValue.toObject();
    const QJsonValue id = lyrics.value(QLatin1String("id"));
    // Checked ahead of type and content so that a reply for another recording is reported as
    // mismatched even when the rest of it is unusable. The two errors lead candidate selection
    // different ways.
    if (document.isObject() && bodyValue.isObject() && id.isString() && id.toString() != expectedID) {
        throw SpicyLyricsError::mismatchedRecording();
    }

    const QJsonValue type = lyrics.value(QLatin1String("Type"));
    const QJsonValue content = lyrics.value(QLatin1String("Content"));
    const QString typeName = type.toString();
    const bool knownType = type.isString()
        && (typeName == QLatin1String("Syllable") || typeName == QLatin1String("Line")
            || typeName == QLatin1String("Static"));
    if (!document.isObject() || !bodyValue.isObject() || !id.isString() || !knownType || !isArrayOfObjects(content)) {
        throw SpicyLyricsError::message(unsupportedResponse);
    }

    const QJsonValue source = lyrics.value(QLatin1String("source"));
    const QString label = sourceLabel(source);
    QList<SpicyCredit> credits{SpicyCredit{QStringLiteral("Lyrics: ") + label, std::nullopt}};
    if (auto writers = writersCredit(lyrics.value(QLatin1String("SongWriters")))) {
        credits.append(*writers);
    }
    if (source == QJsonValue(QStringLiteral("spicy_lyrics"))) {
        addAttribution(lyrics, endpoints, credits);
    }

    Lines made;
    LyricSyncKind kind = LyricSyncKind::staticText;
    if (typeName == QLatin1String("Syllable")) {
        kind = LyricSyncKind::word;
        syllableLines(content.toArray(), made);
    } else if (typeName == QLatin1String("Line")) {
        kind = LyricSyncKind::line;
        lineLines(content.toArray(), true, made);
    } else {
        lineLines(content.toArray(), false, made);
    }

    if (made.lines.isEmpty()) {
        throw SpicyLyricsError::message(QStringLiteral("No supported lyric lines in the response."));
    }
    // Static lines keep the order of the reply. The sort is stable, so a lead and its background
    // starting at the same time stay in the order they were added, lead first. Both timed builders
    // set a start, so the 0 is never used.
    if (kind != LyricSyncKind::staticText) {
        std::stable_sort(made.lines.begin(), made.lines.end(), [](const LyricLine& a, const LyricLine& b) {
            return a.start.value_or(0) < b.start.value_or(0);
        });
    }

    SpicyLyricsResult result;
    result.timeline.kind = kind;
    result.timeline.lines = std::move(made.lines);
    result.timeline.provider = label;
    result.credits = std::move(credits);
    result.backgroundLineIDs = std::move(made.background);
    result.oppositeAlignedLineIDs = std::move(made.opposite);
    result.backgroundParents = std::move(made.parents);
    return result;
}

} // namespace SpicyLyricsService

} // namespace vt
