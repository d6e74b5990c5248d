/*
 * Keeps an opacity tween and a blur tween for each lyric line and intro row, and turns them
 * towards new targets when the active line, the singing lines or the hover change. aim() sets the
 * targets and notes which rows are moving; opacity() and blur() sample the tweens at a given time.
 * isTweening() tells whether frames are still needed, and dropFinished() keeps the set it searches
 * small.
 */
#include "LyricRowLooks.h"

#include <algorithm>
#include <utility>

namespace vt {

namespace {

using Row = LyricsDocument::Row;

// From this many lines off the active one on, a row has its faintest look.
constexpr int faintestDistance = 5;

} // namespace

void LyricRowLooks::aim(const LyricsDocument& document, State state, Cause cause, LyricsAnimation style, double at)
{
    const bool still = state.reduceMotion || cause == Cause::none;
    // The first match wins: stillness beats hover, and hover beats the animation style, so a hover
    // eases alike in all styles.
    const TweenCurve curve = still       ? TweenCurve::immediate()
        : cause == Cause::hover          ? TweenCurve::easeInOut(0.16)
        : style == LyricsAnimation::line ? TweenCurve::easeOut(0.12)
                                         : TweenCurve::easeInOut(0.28);
    const auto aimRow = [&](const Row& row) {
        // Other kinds of row get no entry, and the getters then answer opacity 1 and blur 0.
        if (!row.isLine() && row.kind != Row::Kind::intro) {
            return;
        }
        double opacity = 1;
        double blur = 0;
        if (row.isLine()) {
            const bool sung = state.singing.contains(row.index);
            const bool hovered = state.hovered == row.index;
            opacity = sung ? 1
                : hovered  ? 0.7
                           : LyricsDocument::opacity(row.index, state.active, state.kind, state.finished);
            blur = LyricsDocument::blurRadius(row.index, state.active, sung, hovered, state.reduceMotion);
        }
        auto found = m_looks.find(row.index);
        if (found == m_looks.end()) {
            // A row seen for the first time starts at its target, with `from` equal to `to`, so it
            // does not fade in.
            m_looks.insert(
                row.index,
                Look{{opacity, opacity, at, TweenCurve::immediate()}, {blur, blur, at, TweenCurve::immediate()}});
            return;
        }
        for (auto [tween, target] : {std::pair{&found->opacity, opacity}, std::pair{&found->blur, blur}}) {
            // A tween already heading for the target is left alone, as restarting it would stretch
            // its time; only a still aim cuts it short. A new one starts from the present value: a
            // row passing 0.7 on its way to 1 turns back from 0.7 without a jump.
            if (tween->to != target || (still && !tween->isFinished(at))) {
                *tween = Tween{tween->value(at), target, at, curve};
                if (!tween->isFinished(at)) {
                    m_tweening.insert(row.index);
                }
            }
        }
    };
    // A line change or a hover changes the look of the rows near the lines
    // it concerns only: every other row keeps its faintest look.
    const bool nearOnly = cause != Cause::none && m_state && m_state->finished == state.finished
        && m_state->kind == state.kind && m_state->reduceMotion == state.reduceMotion
        && m_state->document == state.document;
    // Both the previous and the new state count, so that rows being left fade as well. When the
    // active line goes from 10 to 11, rows 5 to 16 are aimed, plus the singing and hovered ones of
    // both states.
    if (nearOnly) {
        QSet<int> near;
        for (const State* looks : {&*m_state, &state}) {
            for (int index = looks->active - faintestDistance; index <= looks->active + faintestDistance; ++index) {
                near.insert(index);
            }
            near.unite(looks->singing);
            if (looks->hovered) {
                near.insert(*looks->hovered);
            }
        }
        for (const int index : std::as_const(near)) {
            if (const auto found = document.positions.constFind(index); found != document.positions.constEnd()) {
                aimRow(document.rows[*found]);
            }
        }
    } else {
        for (const Row& row : std::as_const(document.rows)) {
            aimRow(row);
        }
    }
    // Stored last, because the choice of rows above compares with the previous state.
    m_state = std::move(state);
}

double LyricRowLooks::opacity(int index, double now) const
{
    const auto found = m_looks.constFind(index);
    return found == m_looks.constEnd() ? 1 : found->opacity.value(now);
}

double LyricRowLooks::blur(int index, double now) const
{
    const auto found = m_looks.constFind(index);
    return found == m_looks.constEnd() ? 0 : found->blur.value(now);
}

bool LyricRowLooks::isTweening(double now) const
{
    return std::any_of(m_tweening.cbegin(), m_tweening.cend(), [&](int index) {
        const auto look = m_looks.constFind(index);
        return look != m_looks.constEnd() && (!look->opacity.isFinished(now) || !look->blur.isFinished(now));
    });
}

void LyricRowLooks::dropFinished(double now)
{
    // Only the note that a row is moving goes; its look stays in m_looks, where the next aim()
    // starts from it.
    m_tweening.removeIf([&](int index) {
        const auto look = m_looks.constFind(index);
        return look == m_looks.constEnd() || (look->opacity.isFinished(now) && look->blur.isFinished(now));
    });
}

void LyricRowLooks::clear()
{
    m_looks.clear();
    m_tweening.clear();
    // Without a previous state the next aim() goes through all rows.
    m_state.reset();
}

} // namespace vt
