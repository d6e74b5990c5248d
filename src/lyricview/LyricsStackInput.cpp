/*
 * Turns mouse input on the lyric column into hover looks, seeks and opened links. A press records
 * the row under the pointer; the release acts on it only if m_pointer reports a click and the
 * pointer is still on that row, seeking for a line and opening the link for a credit. Pointer
 * positions are in widget coordinates and row frames in column coordinates, so scrollOffset()
 * converts between them.
 */
#include "LyricsStack.h"

#include "LyricViewHost.h"

#include "core/Clock.h"
#include "platform/UrlOpener.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

using Row = LyricsDocument::Row;

} // namespace

bool LyricsStack::seekable(const Row& row) const
{
    return row.isLine() && m_host.lyrics().kind != LyricSyncKind::staticText && row.line.start
        && std::isfinite(*row.line.start);
}

void LyricsStack::activateRow(int index)
{
    // The index is applied to the displayed timeline, not to the document's rows, so its bounds
    // and the line's start are checked here afresh.
    const LyricsTimeline& displayed = m_timing.displayed();
    if (index < 0 || index >= displayed.lines.size()) {
        return;
    }
    const LyricLine& line = displayed.lines[index];
    if (m_host.lyrics().kind == LyricSyncKind::staticText || !line.start || !std::isfinite(*line.start)) {
        return;
    }
    m_scroller.stopBrowsing();
    // A start before zero seeks to the beginning: -0.4 becomes 0.
    m_host.perform(SystemMediaTransport::Command::seek, std::max(*line.start, 0.0));
}

void LyricsStack::openCreditLink(int creditIndex)
{
    for (const Row& row : std::as_const(m_document.rows)) {
        // Checked again here: only https with a host is ever opened.
        if (row.kind == Row::Kind::credit && row.index == creditIndex && row.link
            && LyricsDocument::isOpenableLink(*row.link)) {
            m_opener.open(*row.link);
            return;
        }
    }
}

void LyricsStack::setHovered(std::optional<int> index)
{
    if (index == m_hovered) {
        return;
    }
    m_hovered = index;
    // The targets come first: they fill m_tweening, which updateFrames() reads to decide whether
    // the frame clock must run.
    updateRowTargets(Cause::hover);
    updateFrames();
    invalidate();
}

void LyricsStack::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pointer.press(event->scenePosition());
    const Row* row = m_document.rowAt(event->position() + QPointF(0, scrollOffset()));
    // Kept as an index, since a pointer would dangle if the rows were replaced before the release.
    m_pressedRow = row ? std::optional(int(row - m_document.rows.constData())) : std::nullopt;
    event->accept();
}

void LyricsStack::mouseMoveEvent(QMouseEvent* event)
{
    const Row* row = m_document.rowAt(event->position() + QPointF(0, scrollOffset()));
    setHovered(row && row->isLine() ? std::optional(row->index) : std::nullopt);
    setCursor(row && row->kind == Row::Kind::credit && row->link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A press that moves drags the window instead.
    m_pointer.move(window(), event->scenePosition(), event->globalPosition(), event->buttons() & Qt::LeftButton);
}

void LyricsStack::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool click = m_pointer.release(window(), event->scenePosition());
    // Taken and cleared before the returns below, so one press serves one release at most.
    const std::optional<int> pressed = m_pressedRow;
    m_pressedRow.reset();
    if (!click || !pressed || *pressed >= m_document.rows.size() || !rect().contains(event->position().toPoint())) {
        return;
    }
    const Row& row = m_document.rows[*pressed];
    // Tested at the present scroll offset, as the column may have moved since the press.
    if (!row.frame.translated(0, -scrollOffset()).contains(event->position())) {
        return;
    }
    if (row.isLine()) {
        activateRow(row.index);
    } else if (row.kind == Row::Kind::credit) {
        openCreditLink(row.index);
    }
}

void LyricsStack::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(std::nullopt);
}

} // namespace vt
