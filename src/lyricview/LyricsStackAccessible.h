#pragma once

#include <QAccessibleWidget>

namespace vt {

class LyricsStack;

// The lyric column for assistive tools: one child per shown row (its text as
// the name; a press seeks to a timed line or opens a credit's link) and the
// column's own scroll-up and scroll-down actions.
class LyricsStackAccessible final : public QAccessibleWidget {
public:
    explicit LyricsStackAccessible(LyricsStack* stack);

    // Registers the interface for every LyricsStack, once per process.
    static void install();
    // Releases the row interfaces of a column that goes.
    static void forget(LyricsStack* stack);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    LyricsStack* stack() const;
};

} // namespace vt
