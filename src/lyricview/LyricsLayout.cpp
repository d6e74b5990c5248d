/*
 * Builds the document of rows from the column's inputs, and skips the work when the same rows
 * would come out. The document asks for row heights through two callbacks, which look in the
 * caches before they measure. A new width, pixel ratio or resizing state empties both caches and
 * forces a layout.
 */
#include "LyricsLayout.h"

#include "CompositedLyricView.h"
#include "LyricGlyphs.h"
#include "LyricViewHost.h"

namespace vt {

LyricsLayout::LyricsLayout(LyricViewHost& host) : m_host(host)
{
}

void LyricsLayout::update(LyricsDocument::Inputs in, qreal scale, bool resizing, const MeasureLive& live)
{
    // The heights hold for one width.
    const Measured measured{in.viewport.width(), scale, resizing};
    if (m_measured != measured) {
        m_measured = measured;
        m_textHeights.clear();
        m_wordsHeights.clear();
        m_laidOut.reset();
    }
    if (m_laidOut && LyricsDocument::Inputs::sameRows(*m_laidOut, in)) {
        return;
    }
    in.measureWords = [this, &live](const LyricLine& line, int index, qreal fontSize, qreal width) {
        // A live size wins over the cache and is not stored in it.
        if (const std::optional<QSizeF> size = live(line, index, fontSize, width)) {
            return *size;
        }
        const bool background = m_host.backgroundLyricLineIDs().contains(line.id);
        // The width is left out of the key because a new viewport width clears the cache.
        const WordsHeight key{line.id, fontSize, background};
        if (const auto found = m_wordsHeights.constFind(key); found != m_wordsHeights.constEnd()) {
            return QSizeF(width, *found);
        }
        const QSizeF size = CompositedLyricView::measure(line, m_host.wordGroups(line), fontSize, background, width);
        m_wordsHeights.insert(key, size.height());
        return size;
    };
    in.measureText = [this](const QString& text, const QFont& font, qreal width) {
        TextHeight key{LyricGlyphs::rowText(text), font};
        if (const auto found = m_textHeights.constFind(key); found != m_textHeights.constEnd()) {
            return *found;
        }
        const qreal height = LyricRowText::size(key.text, font, width).height();
        m_textHeights.insert(std::move(key), height);
        return height;
    };
    LyricsDocument next = LyricsDocument::make(in);
    ++m_count;
    // The count rises with each layout, the revision only when the document differs.
    if (!(next == m_document)) {
        m_document = std::move(next);
        ++m_revision;
    }
    // The callbacks refer to `live`, which may be gone after this call, so they are dropped before
    // the inputs are kept.
    in.measureWords = nullptr;
    in.measureText = nullptr;
    m_laidOut = std::move(in);
}

void LyricsLayout::forgetMeasures()
{
    // The last inputs stay, so this alone does not force a new layout.
    m_textHeights.clear();
    m_wordsHeights.clear();
}

} // namespace vt
