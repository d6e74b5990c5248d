/*
 * Pairs a kind with an optional text as one comparable value; outside code picks a kind through
 * the named factories, since the constructor that takes one is private, so a text cannot end up on
 * a kind without one.
 */
#pragma once

#include <QString>

namespace vt {

// What the player window presents instead of, or around, the lyrics. Only
// playerUnavailable and failed carry a text.
class PlaybackPresentation {
public:
    enum class Kind {
        playerUnavailable,
        failed,
        demo,
        needsPermission,
        permissionDenied,
        noTrack,
        loadingLyrics,
        ready
    };

    PlaybackPresentation() = default;

    static PlaybackPresentation playerUnavailable(const QString& text) { return {Kind::playerUnavailable, text}; }
    static PlaybackPresentation failed(const QString& text) { return {Kind::failed, text}; }
    static PlaybackPresentation demo() { return Kind::demo; }
    static PlaybackPresentation needsPermission() { return Kind::needsPermission; }
    static PlaybackPresentation permissionDenied() { return Kind::permissionDenied; }
    static PlaybackPresentation noTrack() { return Kind::noTrack; }
    static PlaybackPresentation loadingLyrics() { return Kind::loadingLyrics; }
    static PlaybackPresentation ready() { return Kind::ready; }

    Kind kind() const { return m_kind; }
    // Empty for the cases without a text.
    const QString& text() const { return m_text; }

    // Two failed values with different texts are unequal, so a changed message counts as a change.
    friend bool operator==(const PlaybackPresentation& a, const PlaybackPresentation& b)
    {
        return a.m_kind == b.m_kind && a.m_text == b.m_text;
    }

private:
    // Must stay non-explicit: the factories return a bare Kind or a braced pair and rely on the
    // implicit conversion.
    PlaybackPresentation(Kind kind, QString text = {}) : m_kind(kind), m_text(std::move(text)) {}

    // A default-constructed value therefore equals noTrack().
    Kind m_kind = Kind::noTrack;
    QString m_text;
};

} // namespace vt
