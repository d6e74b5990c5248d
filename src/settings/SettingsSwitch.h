#pragma once

#include <QAbstractButton>

namespace vt {

class SettingsRow;

// An on/off switch in the accent colour, named by its row's title. Users
// toggle it by click or Space; clicked(bool) carries their choice, while
// setChecked() from the model under a signal blocker only shows a value.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsSwitch(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A row whose control is a switch; its detail is always offered through the
// information button.
class SettingsToggle : public QWidget {
    Q_OBJECT
public:
    SettingsToggle(const QString& title, const QString& detail, QWidget* parent = nullptr);

    SettingsSwitch* switchControl() const { return m_switch; }
    SettingsRow* row() const { return m_row; }
    // Shows a value without reporting it as the user's.
    void showValue(bool on);

signals:
    // The user flipped the switch.
    void toggledByUser(bool on);

private:
    SettingsSwitch* m_switch;
    SettingsRow* m_row;
};

// A hairline across the card.
class SettingsDivider : public QWidget {
    Q_OBJECT
public:
    explicit SettingsDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vt
