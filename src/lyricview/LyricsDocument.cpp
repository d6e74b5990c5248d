/*
 * Lays out the lyric column as a stack of rows and answers geometry questions about it. make()
 * derives sizes from the viewport, then moves one running y downwards through the message or the
 * intro, lyric groups and credits, recording frames and the position of scrollable rows. The
 * lookups rely on that top-to-bottom order and on `positions` matching `rows`. Text is measured
 * and painted through the same layout helper, so wrapping agrees when font and width do. The
 * remaining functions are rules for opacity, blur, fading and credit wording.
 */
#include "LyricsDocument.h"

#include "LyricGlyphs.h"

#include "model/LyricMotion.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

using Row = LyricsDocument::Row;

const QString writtenBy = QStringLiteral("Written by:");

// A layout of `text` wrapped at `width`; returns the height of its lines.
qreal layOut(QTextLayout& layout, const QString& text, const QFont& font, qreal width, bool trailing)
{
    layout.setText(text);
    layout.setFont(font);
    QTextOption option(trailing ? Qt::AlignRight : Qt::AlignLeft);
    // A word wider than the column is broken inside rather than left to overflow.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    const qreal lineWidth = std::max(width, qreal(1));
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the height is read, since setting it is what fills the
        // line with text.
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

namespace LyricRowText {

QFont font(qreal size, QFont::Weight weight)
{
    QFont font = LyricGlyphs::font(size, false);
    font.setWeight(weight);
    return font;
}

// Returns the given width, not the width the text takes up. Alignment is fixed to leading here
// because it does not affect the height.
QSizeF size(const QString& text, const QFont& font, qreal width)
{
    QTextLayout layout;
    const qreal height = layOut(layout, LyricGlyphs::rowText(text), font, width, false);
    return {width, height};
}

// The rect's width decides the wrapping and must match the width the row was measured at. Its
// height is not used, so longer text runs on below it.
void paint(QPainter& painter, const QString& text, const QFont& font, const QRectF& rect, bool trailing, bool underline)
{
    QFont used = font;
    used.setUnderline(underline);
    QTextLayout layout;
    layOut(layout, LyricGlyphs::rowText(text), used, rect.width(), trailing);
    painter.save();
    painter.setPen(Qt::white);
    layout.draw(&painter, rect.topLeft());
    painter.restore();
}

} // namespace LyricRowText

LyricsMetrics LyricsDocument::metricsFor(QSizeF viewport, double fontScale)
{
    LyricsMetrics metrics;
    // The user's scale is applied after the clamp, so the font may leave the range 34 to 64. A 400
    // by 600 viewport gives min(56, 72) = 56, a spacing of 20.16 and a fade of 48; at scale 1.5
    // the font is 84 and the spacing is capped at 24.
    metrics.fontSize = std::clamp(std::min(0.14 * viewport.width(), 0.12 * viewport.height()), 34.0, 64.0) * fontScale;
    metrics.spacing = std::clamp(0.36 * metrics.fontSize, 12.0, 24.0);
    metrics.fade = std::clamp(0.08 * viewport.height(), 18.0, 56.0);
    return metrics;
}

QPointF LyricsDocument::followAnchor(bool activeAtTop)
{
    return activeAtTop ? QPointF(0.5, 0.14) : QPointF(0.5, 0.5);
}

std::optional<qreal> LyricsDocument::fadeStop(qreal fade, qreal height)
{
    // A column under a pixel tall has nothing to fade (and fade ÷ height
    // would give stops outside the gradient).
    if (!(height >= 1) || !std::isfinite(fade)) {
        return std::nullopt;
    }
    // The cap keeps each fade to a fifth of a short column: 18 over a height of 80 would be 0.225
    // and becomes 0.2.
    return std::clamp(fade / height, qreal(0), qreal(0.2));
}

double LyricsDocument::opacity(int index, int active, LyricSyncKind kind, bool finished)
{
    if (kind == LyricSyncKind::staticText) {
        return index == 0 ? 1 : 0.48;
    }
    if (finished) {
        return 0.48;
    }
    if (index == active) {
        return 1;
    }
    // Rows dim with distance from the active one: 0.49, 0.36 and 0.23 for one to three rows away,
    // then the floor of 0.17.
    return std::max(0.62 - 0.13 * std::abs(index - active), 0.17);
}

double LyricsDocument::blurRadius(int index, int active, bool sung, bool hovered, bool reduceMotion)
{
    if (sung || reduceMotion) {
        return 0;
    }
    // Hovering replaces the distance blur with a slight one. A hovered active row falls through to
    // the formula, where distance 0 gives no blur.
    if (hovered && index != active) {
        return 0.5;
    }
    return std::min(0.45 * std::abs(index - active), 2.0);
}

QString LyricsDocument::emptyMessage(const PlaybackPresentation& presentation, const QString& provider)
{
    // Loading is tested first, so a provider text containing "unavailable" does not show while a
    // search is running.
    if (presentation.kind() == PlaybackPresentation::Kind::loadingLyrics) {
        return QStringLiteral("Finding synced lyrics…");
    }
    if (provider.contains(QStringLiteral("unavailable"))) {
        return QStringLiteral("Lyrics unavailable offline");
    }
    return QStringLiteral("No lyrics available");
}

QString LyricsDocument::creditText(const QString& label)
{
    // Only the leading role is spelled out: a user name may hold the same
    // words.
    static const QList<std::pair<QString, QString>> roles{
        {QStringLiteral("Uploader:"), QStringLiteral("Uploaded by:")},
        {QStringLiteral("Maker:"), QStringLiteral("Made by:")},
    };
    for (const auto& [role, spelled] : roles) {
        if (label.startsWith(role)) {
            return spelled + label.mid(role.size());
        }
    }
    return label;
}

bool LyricsDocument::isOpenableLink(const QUrl& url)
{
    return url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty();
}

bool LyricsDocument::isInstrumentalBreak(const LyricLine& line)
{
    // A break is recognised by its text alone; the line's times are not consulted.
    return line.text == LyricMotion::interludeText;
}

// Builds the block in a fixed order: writers, provider, the community note, then uploader and
// maker. Credits with other labels are left out.
QList<CreditLine> LyricsDocument::songCredits(const QList<SpicyCredit>& credits, const std::optional<QString>& composer,
                                              const QString& provider)
{
    QList<CreditLine> lines;
    const bool creditedWriter = std::any_of(
        credits.begin(), credits.end(), [](const SpicyCredit& credit) { return credit.label.startsWith(writtenBy); });
    // The composer stands in for a missing writer credit, so the two do not appear together.
    if (!creditedWriter && composer && !composer->isEmpty()) {
        lines.append({QStringLiteral("Written by: ") + *composer, std::nullopt});
    }
    const CreditLine providedBy{QStringLiteral("Provided by: ") + provider, std::nullopt};
    // Without credits the block ends at the provider, before the community note is considered.
    if (credits.isEmpty()) {
        lines.append(providedBy);
        return lines;
    }
    for (const SpicyCredit& credit : credits) {
        if (credit.label.startsWith(writtenBy)) {
            lines.append({credit.label, std::nullopt});
        }
    }
    lines.append(providedBy);
    if (provider == QStringLiteral("Spicy Lyrics")) {
        lines.append({QStringLiteral("These lyrics have been provided by the Spicy Lyrics community."), std::nullopt});
    }
    for (const SpicyCredit& credit : credits) {
        if (credit.label.startsWith(QStringLiteral("Uploader:")) || credit.label.startsWith(QStringLiteral("Maker:"))) {
            std::optional<QUrl> link;
            // A link that fails the test is dropped while its text stays, so the credit shows
            // without being openable.
            if (credit.url && isOpenableLink(*credit.url)) {
                link = credit.url;
            }
            lines.append({creditText(credit.label), link});
        }
    }
    return lines;
}

// Stacks the rows by advancing y: spacing is added before a row, and place() adds the row's
// height. The steps must stay in display order, because the frames come from y and the binary
// searches need them sorted.
LyricsDocument LyricsDocument::make(const Inputs& in)
{
    LyricsDocument document;
    const qreal width = in.viewport.width();
    const qreal height = in.viewport.height();
    document.viewportHeight = height;
    document.metrics = metricsFor(in.viewport, in.fontScale);
    const qreal f = document.metrics.fontSize;
    const qreal s = document.metrics.spacing;
    const qreal fade = document.metrics.fade;
    const LyricSyncKind kind = in.lyrics.kind;

    auto textHeight = [&](const QString& text, const QFont& font) {
        return in.measureText ? in.measureText(text, font, width) : LyricRowText::size(text, font, width).height();
    };

    // Scroll offsets cannot go below 0, so when the followed line is held mid-viewport the column
    // starts about halfway down. At height 600 and F 56 that is 300 - 33.6 = 266.4.
    qreal y = in.activeAtTop ? fade : std::max(fade, 0.5 * height - 0.6 * f);
    auto place = [&](Row row, qreal rowHeight) {
        row.frame = QRectF(0, y, width, rowHeight);
        y += rowHeight;
        // Credits count from 0 within their own block and would overwrite the entries of the first
        // lines. The size is read before the append, so it is the index the new row receives.
        if (row.isLine() || row.kind == Row::Kind::intro) {
            document.positions.insert(row.index, document.rows.size());
        }
        document.rows.append(std::move(row));
    };

    if (in.lyrics.lines.isEmpty()) {
        y += s;
        Row message;
        message.kind = Row::Kind::message;
        message.text = emptyMessage(in.presentation, in.lyrics.provider);
        message.fontSize = f;
        // Measured before the call, because the row's text is moved away when it is passed to
        // place().
        const qreal rowHeight = textHeight(message.text, LyricRowText::font(f, QFont::Bold));
        place(std::move(message), rowHeight);
    } else {
        const auto firstStart = LyricMotion::firstLyricStart(in.lyrics);
        // Uses the same limit of 5 seconds at which LyricTimingIndex::activeIndex reports -1, and
        // needs a finite start to give the dots an end.
        if (in.active == introID && firstStart && std::isfinite(*firstStart) && *firstStart >= 5) {
            y += s;
            Row intro;
            intro.kind = Row::Kind::intro;
            intro.index = introID;
            intro.text = QStringLiteral("Instrumental intro. Waiting for lyrics.");
            intro.fontSize = f;
            intro.gapStart = 0;
            intro.gapEnd = *firstStart;
            place(std::move(intro), 1.2 * f);
        }
        for (const LyricVocalGroups::Group& group : in.groups) {
            bool first = true;
            for (const LyricVocalGroups::Row& member : group.rows) {
                // A break takes up space only while it is active, so its coming and going shifts
                // the rows below. rowActive exposes this to sameRows.
                if (isInstrumentalBreak(member.line) && member.index != in.active) {
                    continue;
                }
                // `first` stays set while rows are skipped, so the first visible row of a group
                // gets the full spacing and a group with no visible rows adds none.
                y += first ? s : groupRowSpacing(f);
                first = false;
                Row row;
                row.index = member.index;
                row.line = member.line;
                row.text = member.line.text;
                row.background = in.backgroundLines.contains(member.line.id);
                row.opposite = in.oppositeLines.contains(member.line.id);
                row.fontSize = row.background ? 0.75 * f : f;
                qreal rowHeight = 0;
                if (isInstrumentalBreak(member.line)) {
                    row.kind = Row::Kind::dots;
                    // Dots keep the full size even when the break is marked as background.
                    row.fontSize = f;
                    row.text = QStringLiteral("Instrumental break. Lyrics resume after this interval.");
                    row.gapStart = member.line.start.value_or(0);
                    // A break without an end gets a gap of zero length at its start.
                    row.gapEnd = member.line.end.value_or(row.gapStart);
                    rowHeight = 1.2 * f;
                } else if (LyricsAnimations::usesWordTiming(in.style, member.line, kind) && in.measureWords) {
                    // Word layout needs both a fitting style and a measure; without the measure
                    // the line becomes plain wrapped text. The measure receives the reduced size
                    // for background lines.
                    row.kind = Row::Kind::words;
                    rowHeight = in.measureWords(member.line, member.index, row.fontSize, width).height();
                } else {
                    row.kind = Row::Kind::text;
                    const QFont font = LyricRowText::font(row.fontSize, row.background ? QFont::Normal : QFont::Bold);
                    rowHeight = textHeight(row.text, font);
                }
                place(std::move(row), rowHeight);
            }
        }
        y += s;
        // Taken before the inset is added, so that scrolling to the credits block includes the
        // space above its first line.
        const qreal top = y;
        y += creditsInset(f);
        const QFont font = LyricRowText::font(creditsFontSize(f), QFont::DemiBold);
        const QList<CreditLine> credits = songCredits(in.credits, in.composer, in.lyrics.provider);
        for (int i = 0; i < credits.size(); ++i) {
            if (i > 0) {
                y += creditsSpacing(f);
            }
            Row row;
            row.kind = Row::Kind::credit;
            row.index = i;
            row.text = credits[i].text;
            row.link = credits[i].link;
            row.fontSize = creditsFontSize(f);
            const qreal rowHeight = textHeight(row.text, font);
            place(std::move(row), rowHeight);
        }
        document.creditsFrame = QRectF(0, top, width, y - top);
    }
    // The extra viewport height lets even the last row scroll up to its anchor instead of being
    // stopped by maximumOffset().
    y += s + height;
    document.height = y;
    return document;
}

bool LyricsDocument::Inputs::sameRows(const Inputs& a, const Inputs& b)
{
    const auto sameLyrics = [](const LyricsTimeline& x, const LyricsTimeline& y) {
        // The provider counts because it appears in the credits and selects the empty message.
        return x.kind == y.kind && x.provider == y.provider && x.lines == y.lines;
    };
    // A line change moves no row unless an intro or a break comes or goes.
    return a.viewport == b.viewport && a.fontScale == b.fontScale && a.activeAtTop == b.activeAtTop
        && sameLyrics(a.lyrics, b.lyrics) && sameLyrics(a.displayed, b.displayed) && a.groups == b.groups
        && rowActive(a.active, a.displayed) == rowActive(b.active, b.displayed) && a.style == b.style
        && a.backgroundLines == b.backgroundLines && a.oppositeLines == b.oppositeLines
        && a.presentation == b.presentation && a.credits == b.credits && a.composer == b.composer;
}

std::optional<int> LyricsDocument::rowActive(int active, const LyricsTimeline& displayed)
{
    // The bounds are tested before the line is read, since the active index may lie outside the
    // displayed lines.
    if (active == introID
        || (active >= 0 && active < displayed.lines.size() && isInstrumentalBreak(displayed.lines[active]))) {
        return active;
    }
    return std::nullopt;
}

std::optional<QRectF> LyricsDocument::frame(int id) const
{
    if (id == creditsID) {
        // The frame is null after the message layout, which has no credits block.
        return creditsFrame.isNull() ? std::nullopt : std::optional<QRectF>(creditsFrame);
    }
    const auto found = positions.constFind(id);
    return found == positions.constEnd() ? std::nullopt : std::optional(rows[*found].frame);
}

qreal LyricsDocument::maximumOffset() const
{
    return std::max(height - viewportHeight, qreal(0));
}

std::optional<qreal> LyricsDocument::scrollOffset(int id, QPointF anchor) const
{
    const auto target = frame(id);
    if (!target) {
        return std::nullopt;
    }
    // Lines up the same fraction of the row and of the viewport. A row at 1000 with height 60,
    // anchored at 0.5 in a viewport of 600, gives 1000 + 30 - 300 = 730. The anchor's x is unused
    // because the column scrolls vertically.
    const qreal offset = target->top() + anchor.y() * target->height() - anchor.y() * viewportHeight;
    return std::clamp(offset, qreal(0), maximumOffset());
}

std::pair<qsizetype, qsizetype> LyricsDocument::rowsBetween(qreal top, qreal bottom) const
{
    // Both searches need frames ordered by y, as place() produces them. Touching edges count: for
    // rows at 0 to 50, 60 to 110 and 120 to 170, the band 55 to 120 gives {1, 3}. A band inside a
    // gap gives two equal indices.
    const auto first =
        std::partition_point(rows.cbegin(), rows.cend(), [top](const Row& row) { return row.frame.bottom() < top; });
    const auto last =
        std::partition_point(first, rows.cend(), [bottom](const Row& row) { return row.frame.top() <= bottom; });
    return {first - rows.cbegin(), last - rows.cbegin()};
}

const LyricsDocument::Row* LyricsDocument::rowAt(QPointF point) const
{
    // Narrows the rows by y first; the contains() test then also checks x. A point in the spacing
    // between rows yields null, and the pointer returned stays valid only while `rows` is
    // unchanged.
    const auto [first, last] = rowsBetween(point.y(), point.y());
    for (qsizetype i = first; i < last; ++i) {
        if (rows[i].frame.contains(point)) {
            return &rows[i];
        }
    }
    return nullptr;
}

const LyricsDocument::Row* LyricsDocument::lineRow(int index) const
{
    const auto found = positions.constFind(index);
    // `positions` also holds the intro under -1, which isLine() filters out here.
    return found != positions.constEnd() && rows[*found].isLine() ? &rows[*found] : nullptr;
}

} // namespace vt
