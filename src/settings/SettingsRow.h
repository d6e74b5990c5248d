#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace vt {

class SettingsInformation;

// A labelled row: the title (wrapping rather than truncated), an information
// button when a detail is given, room of at least 16 points, and the control
// at its own width; at least 34 points high.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    SettingsRow(const QString& title, const std::optional<QString>& detail, QWidget* control = nullptr,
                QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    SettingsInformation* information() const { return m_information; }
    QWidget* control() const { return m_control; }
    // Replaces the detail of a row made with one.
    void setDetail(const QString& detail);

private:
    QLabel* m_title;
    SettingsInformation* m_information = nullptr;
    QWidget* m_control;
};

} // namespace vt
