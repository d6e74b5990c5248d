#pragma once

#include "SettingsServices.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vt {

class SettingsDisclosure;
class SettingsLink;

// The About page's manual overrides of the lyrics connection: a personal
// Spicy Lyrics key for the Secret Service, and the exact Spotify track link
// of the song playing now. It only collects input and hands it to the model,
// which reports every outcome in its lyrics status. Both fields are emptied
// right after each call; the key field never shows, copies or names what is
// typed in it.
class AdvancedLyricsConnection : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedLyricsConnection(const SettingsServices& services, QWidget* parent = nullptr);

    SettingsDisclosure* disclosure() const { return m_disclosure; }
    QWidget* keyBlock() const { return m_keyBlock; }
    QLineEdit* keyField() const { return m_key; }
    QPushButton* saveButton() const { return m_save; }
    QWidget* storedLabel() const { return m_stored; }
    QPushButton* removeButton() const { return m_remove; }
    SettingsLink* dashboardLink() const { return m_dashboard; }
    QLineEdit* trackLinkField() const { return m_trackLink; }
    QPushButton* useLinkButton() const { return m_useLink; }

    void sync();

private:
    SettingsHost* m_model;
    SettingsDisclosure* m_disclosure;
    QWidget* m_keyBlock;
    QLineEdit* m_key;
    QPushButton* m_save;
    QWidget* m_stored;
    QPushButton* m_remove;
    SettingsLink* m_dashboard;
    QLineEdit* m_trackLink;
    QPushButton* m_useLink;
};

} // namespace vt
