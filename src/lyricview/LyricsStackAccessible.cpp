/*
 * Exposes the rows of a lyric column to assistive tools as children of a list. A factory gives Qt
 * the list interface, which creates each row's interface on first request and keeps its id in a
 * registry shared by all columns. A row interface stores only kind and index and looks its row up
 * in the current document on every call, so text, position and state follow a relayout. Presses go
 * back to the column. forget() must run for a column that goes, since the registry holds its row
 * ids until then.
 */
#include "LyricsStackAccessible.h"

#include "LyricsStack.h"

#include <QHash>
#include <QPointer>
#include <QWindow>

namespace vt {

namespace {

using Row = LyricsDocument::Row;

// A row is known by its kind and index, so its interface outlives a
// relayout of the same document.
quint64 rowKey(Row::Kind kind, int index)
{
    // The kind takes the high 32 bits and the index the low 32: kind 1 with index 3 gives
    // 0x100000003. Casting through quint32 keeps a negative index from sign-extending over the
    // kind.
    return (quint64(kind) << 32) | quint32(index);
}

class LyricRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    LyricRowAccessible(LyricsStack* stack, Row::Kind kind, int index) : m_stack(stack), m_kind(kind), m_index(index) {}

    // Gives null once the column is gone or its document no longer has this kind and index. The
    // pointer goes into the document's own rows, so it is fetched anew by each call and not
    // stored.
    const Row* row() const
    {
        if (!m_stack) {
            return nullptr;
        }
        for (const Row& row : m_stack->document().rows) {
            if (row.kind == m_kind && row.index == m_index) {
                return &row;
            }
        }
        return nullptr;
    }

    bool isValid() const override { return row() != nullptr; }
    // With no QObject behind a row, Qt cannot tie the interface's lifetime to an object's
    // destruction; forget() ends it.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_stack ? m_stack->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_stack); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        const Row* shown = row();
        if (!shown) {
            return {};
        }
        if (t == QAccessible::Name) {
            return shown->text;
        }
        if (t == QAccessible::Description && (shown->kind == Row::Kind::text || shown->kind == Row::Kind::words)) {
            return QStringLiteral("Seek to this lyric");
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const Row* shown = row();
        if (!shown) {
            return {};
        }
        // Row frames are in document coordinates: a row at y 900 with a scroll offset of 700
        // stands at y 200 in the widget, which is then mapped to the screen.
        const QRectF frame = shown->frame.translated(0, -m_stack->scrollOffset());
        return QRect(m_stack->mapToGlobal(frame.topLeft().toPoint()), frame.size().toSize());
    }

    QAccessible::Role role() const override
    {
        switch (m_kind) {
        case Row::Kind::text:
        case Row::Kind::words:
        case Row::Kind::dots:
            return QAccessible::Button;
        case Row::Kind::credit:
            return row() && row()->link ? QAccessible::Link : QAccessible::StaticText;
        case Row::Kind::message:
        case Row::Kind::intro:
            break;
        }
        return QAccessible::StaticText;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const Row* shown = row();
        if (!shown) {
            state.invalid = true;
            return state;
        }
        if (shown->isLine() && !pressable()) {
            state.disabled = true;
        }
        const QRectF frame = shown->frame.translated(0, -m_stack->scrollOffset());
        if (!frame.intersects(QRectF(m_stack->rect()))) {
            state.offscreen = true;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast moves the pointer to the action base, which lies at a different address from
        // the first base; a bare `this` would lose that through the void pointer.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return pressable() ? QStringList{pressAction()} : QStringList{}; }

    void doAction(const QString& actionName) override
    {
        // Checked again here because the document may have changed since the tool read the action
        // names.
        if (actionName != pressAction() || !pressable()) {
            return;
        }
        if (m_kind == Row::Kind::credit) {
            m_stack->openCreditLink(m_index);
        } else {
            m_stack->activateRow(m_index);
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    bool pressable() const
    {
        const Row* shown = row();
        if (!shown) {
            return false;
        }
        if (shown->kind == Row::Kind::credit) {
            return shown->link.has_value();
        }
        // A line needs a synced document and a finite start time; a missing, infinite or NaN start
        // gives nothing to seek to.
        return shown->isLine() && m_stack->displayedLyrics().kind != LyricSyncKind::staticText && shown->line.start
            && std::isfinite(*shown->line.start);
    }

    QPointer<LyricsStack> m_stack;
    Row::Kind m_kind;
    int m_index;
};

// Row interface ids by column, then by rowKey(). The column's address is only a key here and is
// not dereferenced.
QHash<const LyricsStack*, QHash<quint64, QAccessible::Id>>& registry()
{
    static QHash<const LyricsStack*, QHash<quint64, QAccessible::Id>> rows;
    return rows;
}

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Qt passes the meta-object's class name, which includes the namespace, so renaming or moving
    // the class means changing this string. Null for other classes lets Qt go on looking.
    if (className == QLatin1String("vt::LyricsStack") && object && object->isWidgetType()) {
        return new LyricsStackAccessible(static_cast<LyricsStack*>(object));
    }
    return nullptr;
}

} // namespace

LyricsStackAccessible::LyricsStackAccessible(LyricsStack* stack) : QAccessibleWidget(stack, QAccessible::List)
{
}

void LyricsStackAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void LyricsStackAccessible::forget(LyricsStack* stack)
{
    // Taking the entry out also keeps a later column allocated at the same address from inheriting
    // these ids.
    const auto rows = registry().take(stack);
    for (const QAccessible::Id id : rows) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

LyricsStack* LyricsStackAccessible::stack() const
{
    return static_cast<LyricsStack*>(widget());
}

int LyricsStackAccessible::childCount() const
{
    return int(stack()->document().rows.size());
}

QAccessibleInterface* LyricsStackAccessible::child(int index) const
{
    const auto& rows = stack()->document().rows;
    if (index < 0 || index >= rows.size()) {
        return nullptr;
    }
    const Row& row = rows[index];
    auto& known = registry()[stack()];
    const quint64 key = rowKey(row.kind, row.index);
    // Reusing the registered interface gives a tool the same object for the same row each time;
    // indexOfChild() depends on this, as it compares pointers.
    if (const auto found = known.constFind(key); found != known.constEnd()) {
        return QAccessible::accessibleInterface(*found);
    }
    auto* created = new LyricRowAccessible(stack(), row.kind, row.index);
    // Registering hands ownership to Qt, so the interface is released by its id and not with
    // delete.
    known.insert(key, QAccessible::registerAccessibleInterface(created));
    return created;
}

int LyricsStackAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (int i = 0; i < childCount(); ++i) {
        if (this->child(i) == child) {
            return i;
        }
    }
    return -1;
}

QAccessibleInterface* LyricsStackAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* row = child(i);
        // Both the point and the row's rectangle are in screen coordinates; the first row that
        // contains the point wins.
        if (row && row->rect().contains(x, y)) {
            return row;
        }
    }
    return nullptr;
}

QStringList LyricsStackAccessible::actionNames() const
{
    // These replace the base widget's action list, and doAction() ignores other names.
    return {scrollUpAction(), scrollDownAction()};
}

void LyricsStackAccessible::doAction(const QString& actionName)
{
    if (actionName == scrollUpAction()) {
        stack()->scrollToEdge(LyricsStack::Edge::top);
    } else if (actionName == scrollDownAction()) {
        stack()->scrollToEdge(LyricsStack::Edge::bottom);
    }
}

QStringList LyricsStackAccessible::keyBindingsForAction(const QString&) const
{
    return {};
}

} // namespace vt
