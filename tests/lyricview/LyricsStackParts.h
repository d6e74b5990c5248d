#pragma once

#include "LyricFixtures.h"

#include "lyricview/LyricsStack.h"

#include "support/FakeLyricViewHost.h"
#include "support/FixedAccessibility.h"
#include "support/ManualClock.h"
#include "support/ManualFrameClock.h"
#include "support/RecordingUrlOpener.h"
#include "support/RecordingWindowMover.h"

#include <QCoreApplication>

#include <memory>

namespace vt::test {

// `lines` word-timed lines of ten words from 1 s, 5.2 s apart.
inline LyricsTimeline wordSong(int lines)
{
    LyricsTimeline song;
    song.kind = LyricSyncKind::word;
    song.provider = QStringLiteral("Spicy Lyrics");
    for (int i = 0; i < lines; ++i) {
        song.lines.append(tenWordLine(1 + 5.2 * i));
    }
    return song;
}

// The player's report of a song that is playing.
inline MusicSnapshot playingSong(double duration)
{
    MusicSnapshot snapshot;
    snapshot.title = QStringLiteral("Song");
    snapshot.duration = duration;
    snapshot.isPlaying = true;
    return snapshot;
}

// What a lyric column runs on in a test: clocks moved by hand, a host that
// plays what the test sets, and recorders for what the column asks of the
// window and the browser. The column itself goes in `stack`, made last and
// gone first.
struct LyricsStackParts {
    ManualClock clock{1000};
    ManualFrameClock frames{100};
    FixedAccessibility accessibility;
    RecordingWindowMover mover;
    RecordingUrlOpener opener;
    FakeLyricViewHost host{clock};
    std::unique_ptr<LyricsStack> stack;

    LyricsStackParts() = default;
    LyricsStackParts(const LyricsStackParts&) = delete;
    LyricsStackParts& operator=(const LyricsStackParts&) = delete;
    ~LyricsStackParts() { stack.reset(); }

    // Makes the column over what the host has been given, at `size`, shown.
    void makeStack(QSize size, bool activeAtTop = false)
    {
        stack = std::make_unique<LyricsStack>(host, clock, nullptr, &frames, &accessibility, &mover, &opener);
        stack->setActiveAtTop(activeAtTop);
        stack->resize(size);
        stack->show();
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
};

} // namespace vt::test
