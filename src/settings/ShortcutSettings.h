#pragma once

#include "appstate/PlayerShortcutAction.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace vt {

class PlayerShortcuts;
class SettingsActionButton;

// One action's row: its symbol and title, the recorder button with the
// current key combination, and a clear button while it has one.
class ShortcutRow : public QWidget {
    Q_OBJECT
public:
    ShortcutRow(PlayerShortcuts& shortcuts, PlayerShortcutAction action, QWidget* parent = nullptr);

    // The symbol a row title stands beside.
    static QString symbol(const QString& title);

    PlayerShortcutAction action() const { return m_action; }
    QString title() const;
    QAbstractButton* recorder() const { return m_recorder; }
    QAbstractButton* clearButton() const { return m_clear; }
    // "Press keys…" while recording, else the binding's label or "Record".
    QString recorderText() const;

    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<PlayerShortcuts> m_shortcuts;
    PlayerShortcutAction m_action;
    QAbstractButton* m_recorder;
    QAbstractButton* m_clear;
};

// The Shortcuts page: the ten actions' rows in their groups, the last
// refusal in orange, and a restore of the defaults. Leaving the page ends
// any recording and drops the message.
class ShortcutSettings : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutSettings(PlayerShortcuts& shortcuts, QWidget* parent = nullptr);
    ~ShortcutSettings() override;

    const QList<ShortcutRow*>& rows() const { return m_rows; }
    ShortcutRow* row(PlayerShortcutAction action) const;
    QLabel* messageLabel() const { return m_message; }
    SettingsActionButton* restoreButton() const { return m_restore; }

    void sync();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void endRecording();

    QPointer<PlayerShortcuts> m_shortcuts;
    QList<ShortcutRow*> m_rows;
    QLabel* m_message;
    SettingsActionButton* m_restore;
};

} // namespace vt
