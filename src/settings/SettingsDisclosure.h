#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace vt {

// A titled section that opens and closes on its header; collapsed at first.
class SettingsDisclosure : public QWidget {
    Q_OBJECT
public:
    SettingsDisclosure(const QString& title, QWidget* content, QWidget* parent = nullptr);

    // A section whose content is one note, `padding` points below the title.
    static SettingsDisclosure* withNote(const QString& title, const QString& note, int padding);

    bool isExpanded() const;
    void setExpanded(bool expanded);
    QAbstractButton* header() const { return m_header; }
    QWidget* content() const { return m_content; }

private:
    QAbstractButton* m_header;
    QWidget* m_content;
};

} // namespace vt
