// The Spicy Lyrics key, the user's track links and the demonstration song.

#include "PlayerModel.h"

#include "core/Logging.h"
#include "core/SerialExecutor.h"
#include "core/UserDefaults.h"
#include "core/UserError.h"
#include "lyrics/SpicyLyricsService.h"

#include <QCoroFuture>

namespace vt {

namespace {

// Moves key store work off the model's thread and applies the results when they come back. Saving
// and removing share runKeyChange(), reading goes through runKeyStatus(), and both use the one
// executor from keyExecutor(). A revision counter, raised by each change, lets a late read be
// recognised and discarded. Track links are kept as a map in the user defaults, and both a new
// link and a successful key change reload the lyrics. The demonstration song fills the same
// snapshot, palette and lyrics through the model's setters.
const QString trackMappingsKey = QStringLiteral("spicyTrackMappings");

// The empty result after the switch covers a value outside the three enumerators.
QString kindName(LyricSyncKind kind)
{
    switch (kind) {
    case LyricSyncKind::word:
        return QStringLiteral("word");
    case LyricSyncKind::line:
        return QStringLiteral("line");
    case LyricSyncKind::staticText:
        return QStringLiteral("staticText");
    }
    return {};
}

// Without words the line carries only its own start and end, and lyricsDiagnosticStatus() does not
// count it as timed.
LyricLine previewLine(const QString& text, double start, double end, QList<LyricWord> words = {})
{
    LyricLine line;
    line.text = text;
    line.start = start;
    line.end = end;
    line.words = std::move(words);
    return line;
}

LyricWord previewWord(const QString& text, double start, double end)
{
    LyricWord word;
    word.text = text;
    word.start = start;
    word.end = end;
    return word;
}

} // namespace

SerialExecutor& PlayerModel::keyExecutor()
{
    // Created on first use, then shared by key changes and status reads.
    if (!m_keyExecutor) {
        m_keyExecutor = std::make_unique<SerialExecutor>();
    }
    return *m_keyExecutor;
}

void PlayerModel::saveSpicyKey(const QString& key)
{
    // Raised before the change is queued, so a status read already under way no longer matches. If
    // that read began at revision 3, this makes it 4 and runKeyStatus() drops the result.
    ++m_credentialStatusRevision;
    runKeyChange(QPointer<PlayerModel>(this), key.trimmed());
}

void PlayerModel::removeSpicyKey()
{
    ++m_credentialStatusRevision;
    runKeyChange(QPointer<PlayerModel>(this), std::nullopt);
}

// An empty optional means remove, a value means save. The job captures copies of the callables and
// the key, not the model, so it can still run after the model is gone.
QCoro::Task<void> PlayerModel::runKeyChange(QPointer<PlayerModel> model, std::optional<QString> key)
{
    // The secret store may block on the user's keyring: its own thread.
    auto job = [save = model->m_services.saveSpicyKey, remove = model->m_services.removeSpicyKey,
                key]() -> std::optional<QString> {
        // Failures are turned into text inside the job, so the coroutine gets them as an ordinary
        // result; nullopt means success.
        try {
            // Only the callable this change needs has to be present: save when there is a key,
            // remove when there is not.
            if (key ? !save : !remove) {
                throw UserError(QStringLiteral("The key store is unavailable."));
            }
            if (key) {
                save(*key);
            } else {
                remove();
            }
            return std::nullopt;
        } catch (const UserError& failure) {
            return failure.message();
        } catch (const std::exception& failure) {
            return QString::fromUtf8(failure.what());
        }
    };
    auto future = model->keyExecutor().run(std::move(job));
    const std::optional<QString> failure = co_await future;
    // The model may have been destroyed during the wait, so it is checked before any member is
    // touched.
    if (!model) {
        co_return;
    }
    if (failure) {
        qCWarning(vtModel).noquote() << "the key store refused the change:" << *failure;
        model->setSpicyStatus(*failure);
        co_return;
    }
    // Reached only after the store accepted the change; on failure the flag keeps its earlier
    // value.
    model->m_spicyKeySaved = key.has_value();
    emit model->spicyKeySavedChanged();
    model->setSpicyStatus(key ? QStringLiteral("Key saved securely. Testing on the current track…")
                              : QStringLiteral("Key removed."));
    model->reloadLyrics(false);
}

void PlayerModel::refreshSpicyKeyStatus(KeyStatusReader readStatus)
{
    if (!readStatus) {
        // The default reader reports a key only if the service exists and returns a value. Its
        // second value is always false, so using it clears both backend flags in runKeyStatus().
        readStatus = [read = m_services.readSpicyKey] {
            return std::pair<bool, bool>(read && read().has_value(), false);
        };
    }
    // The revision is passed by value as it stands now, for comparison once the read finishes.
    runKeyStatus(QPointer<PlayerModel>(this), std::move(readStatus), m_credentialStatusRevision);
}

QCoro::Task<void> PlayerModel::runKeyStatus(QPointer<PlayerModel> model, KeyStatusReader reader, int revision)
{
    auto future = model->keyExecutor().run(std::move(reader));
    const std::pair<bool, bool> status = co_await future;
    // A key change since the read began has the last word.
    if (!model || model->m_credentialStatusRevision != revision) {
        co_return;
    }
    // The first value says whether a key is saved. The second sets two flags together: that a
    // backend token is saved and that the backend is used.
    model->m_spicyKeySaved = status.first;
    emit model->spicyKeySavedChanged();
    model->m_backendTokenSaved = status.second;
    emit model->backendTokenSavedChanged();
    model->m_usesLyricsBackend = status.second;
    emit model->usesLyricsBackendChanged();
}

void PlayerModel::setSpicyTrackLink(const QString& text)
{
    if (m_snapshot && !m_trackKey.isEmpty()) {
        if (const auto id = SpicyLyricsService::trackID(text.trimmed())) {
            // Only text entries count as links; anything else stored there
            // would make the lyrics load ignore every link.
            QVariantMap mappings;
            // The stored map is copied entry by entry, so links for other recordings survive the
            // write below.
            const QVariantMap stored = m_defaults.map(trackMappingsKey);
            for (auto it = stored.begin(); it != stored.end(); ++it) {
                if (it.value().typeId() == QMetaType::QString) {
                    mappings.insert(it.key(), it.value());
                }
            }
            // Inserting under an existing recording key replaces that recording's earlier link.
            mappings.insert(SpicyLyricsService::recordingKey(*m_snapshot), *id);
            m_defaults.set(trackMappingsKey, mappings);
            reloadLyrics(false);
            return;
        }
    }
    // Reached with no snapshot, with an empty track key, or when no track ID is found in the text;
    // stored links are left as they were.
    setSpicyStatus(QStringLiteral("Play a song, then paste its exact Spotify track link."));
}

QString PlayerModel::lyricsDiagnosticStatus() const
{
    // Counts lines that have word timings, whatever the overall kind. The demonstration song has
    // them on one of its four lines, so it reports word timing with 1 timed line.
    const auto timed = std::count_if(m_lyrics.lines.cbegin(), m_lyrics.lines.cend(),
                                     [](const LyricLine& line) { return !line.words.isEmpty(); });
    return m_spicyStatus + QStringLiteral("\nTiming: ") + kindName(m_lyrics.kind) + QStringLiteral(" · ")
        + QString::number(timed) + QStringLiteral(" timed lines");
}

void PlayerModel::installPreview(const QStringList& arguments)
{
    MusicSnapshot song;
    song.source = PlaybackSource::spotify;
    song.trackID = QStringLiteral("preview");
    song.title = QStringLiteral("Afterglow");
    song.artist = QStringLiteral("Neon Atlas");
    song.album = QStringLiteral("Night Signals");
    song.duration = 214;
    // Falls inside the second lyric line, 73.5 to 79.5, and within its fourth word, 76.3 to 77.1,
    // so a word is partly sung. Changing the position or the timings below can break that match.
    song.position = 76.8;
    song.isPlaying = true;
    song.shuffleEnabled = true;
    song.repeatEnabled = false;
    song.supportsShuffle = true;
    song.supportsRepeat = true;
    song.repeatOne = false;
    setSnapshot(song);

    setPalette(ArtworkPalette{QColor::fromRgbF(0.08f, 0.025f, 0.018f), QColor::fromRgbF(0.94f, 0.12f, 0.055f),
                              QColor::fromRgbF(1.0f, 0.38f, 0.08f)});

    LyricsTimeline timeline{LyricSyncKind::word, {}, QStringLiteral("Preview")};
    // Each line starts where the previous one ends. The second line's words cover its whole span
    // without gaps, and their trailing spaces make them join into exactly the line's text.
    timeline.lines = {
        previewLine(QStringLiteral("We were sparks in the city"), 69, 73.5),
        previewLine(
            QStringLiteral("Turning every shadow into gold"), 73.5, 79.5,
            {previewWord(QStringLiteral("Turning "), 73.5, 74.4), previewWord(QStringLiteral("every "), 74.4, 75.2),
             previewWord(QStringLiteral("shadow "), 75.2, 76.3), previewWord(QStringLiteral("into "), 76.3, 77.1),
             previewWord(QStringLiteral("gold"), 77.1, 79.5)}),
        previewLine(QStringLiteral("Stay with me inside the afterglow"), 79.5, 84),
        previewLine(QStringLiteral("Let the quiet carry us home"), 84, 89),
    };
    setLyrics(timeline);
    setPresentation(PlaybackPresentation::demo());
    if (arguments.contains(QStringLiteral("--compact"))) {
        setCompact(true);
    }
}

} // namespace vt
