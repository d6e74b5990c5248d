#pragma once

#include "SettingsPopover.h"
#include <QAbstractButton>

#include <QPointer>

class QLabel;

namespace vt {

// The "i" button beside a row title: its detail as a tooltip, and a popover
// with the title and the wrapped detail, 290 points wide, on click.
class SettingsInformation : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int popoverWidth = 290;

    SettingsInformation(const QString& title, const QString& detail, QWidget* parent = nullptr);
    ~SettingsInformation() override;

    bool presented() const { return m_popover != nullptr; }
    SettingsPopover* popover() const { return m_popover; }
    const QString& detail() const { return m_detail; }
    // A detail that changes with the model; an open popover follows it.
    void setDetail(const QString& detail);

    QSize sizeHint() const override { return {22, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void toggle();

    QString m_title;
    QString m_detail;
    QPointer<SettingsPopover> m_popover;
    QPointer<QLabel> m_popoverDetail;
};

} // namespace vt
