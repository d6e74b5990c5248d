#pragma once

#include <QLineEdit>

namespace vt {

// The sidebar's search box. It never takes focus on its own: only a click on
// it or Tab navigation focuses it, never the window's choice of a first
// focus, and it gives focus up whenever its window becomes active again. The
// text stays; every edit is reported at once through textEdited().
class SettingsSearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit SettingsSearchField(QWidget* parent = nullptr);

    // Replaces the text from outside; an equal text is left alone, so the
    // caret and selection stay where the user put them.
    void showText(const QString& text);

    QSize sizeHint() const override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void watchWindow();

    bool m_handlingClick = false;
    QWidget* m_watchedWindow = nullptr;
};

} // namespace vt
