#pragma once

#include "LyricsDocument.h"
#include "TweenCurve.h"

#include "core/LyricsAnimation.h"
#include "core/LyricsTimeline.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace vt {

// The opacity and blur of each row of the lyric column, tweened to the look
// its distance from the active line, its singing and the hover give it.
class LyricRowLooks {
public:
    // Why the looks are aimed anew: none sets them at once.
    enum class Cause { none, active, hover };
    // What the looks are aimed at.
    struct State {
        int active = -1;
        QSet<int> singing;
        std::optional<int> hovered;
        bool finished = false;
        LyricSyncKind kind = LyricSyncKind::staticText;
        bool reduceMotion = false;
        // The document's revision.
        int document = 0;
    };

    // Aims the rows of `document` at their looks for `state`, eased in
    // `style` from where they stand at `now`.
    void aim(const LyricsDocument& document, State state, Cause cause, LyricsAnimation style, double now);
    // A row's opacity and blur radius at `now`.
    double opacity(int index, double now) const;
    double blur(int index, double now) const;
    // Some row's look is still on its way at `now`.
    bool isTweening(double now) const;
    // Forgets the rows whose tweens have ended by `now`.
    void dropFinished(double now);
    void clear();

private:
    struct Look {
        Tween opacity;
        Tween blur;
    };

    QHash<int, Look> m_looks;
    // The rows whose look may still be tweening.
    QSet<int> m_tweening;
    // What the looks were last aimed at.
    std::optional<State> m_state;
};

} // namespace vt
