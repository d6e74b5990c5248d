#pragma once

#include "core/Clock.h"
#include "core/MusicSnapshot.h"
#include "core/SerialExecutor.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vt {

// Finds the Spotify track of a Spotifast report in the player's play history
// file, by title, album, artists and duration. Read only; the file is looked
// at at most every 2 seconds and only read again when its size or date moved.
class SpotifastTrackResolver {
public:
    struct Entry {
        struct Track {
            struct Artist {
                QString name;
            };
            struct Album {
                QString name;
            };
            QString uri;
            QString name;
            double duration_ms = 0;
            std::vector<Artist> artists;
            Album album;
        };
        Track track;
    };

    static constexpr qint64 maxFileBytes = 8'000'000;
    static constexpr double checkInterval = 2;

    // The history file of the player's data folder under the XDG data home.
    static QString defaultHistoryPath();

    explicit SpotifastTrackResolver(QString historyPath = defaultHistoryPath(), Clock& clock = Clock::system());

    // The track identifier of a Spotifast report, or nothing. Never fails.
    QCoro::Task<std::optional<QString>> resolve(MusicSnapshot snapshot);

    // The one identifier the entries give for the report, or nothing when none
    // or several do. Pure; any thread.
    static std::optional<QString> match(const MusicSnapshot& snapshot, const std::vector<Entry>& entries);

    // The history format; nothing when the text is not a valid history.
    static std::optional<std::vector<Entry>> decode(const QByteArray& json);

private:
    struct FileVersion {
        qint64 size = 0;
        std::optional<QDateTime> modified;
        bool operator==(const FileVersion&) const = default;
    };
    struct MatchKey {
        QString title;
        QString artist;
        QString album;
        double duration = 0;
        bool operator==(const MatchKey&) const = default;
    };

    std::optional<QString> resolveNow(const MusicSnapshot& snapshot, double now);
    void reload(double now);

    QString m_path;
    Clock& m_clock;
    // Everything below is touched only on the executor's thread.
    std::vector<Entry> m_entries;
    std::optional<double> m_lastRead;
    std::optional<FileVersion> m_fileVersion;
    std::optional<std::pair<MatchKey, std::optional<QString>>> m_cachedMatch;
    SerialExecutor m_executor;
};

} // namespace vt
