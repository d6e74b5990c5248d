#pragma once

#include "SettingsServices.h"

#include <QWidget>

class QComboBox;
class QPushButton;

namespace vt {

class SettingsRow;

// The Appearance page's artwork settings: where covers come from, a retry of
// the current song's artwork, and what a song without a cover shows.
class ArtworkSettings : public QWidget {
    Q_OBJECT
public:
    explicit ArtworkSettings(const SettingsServices& services, QWidget* parent = nullptr);

    QComboBox* sourcePicker() const { return m_source; }
    SettingsRow* currentArtworkRow() const { return m_currentArtwork; }
    QPushButton* retryButton() const { return m_retry; }

    void sync();

private:
    SettingsHost* m_model;
    QComboBox* m_source;
    SettingsRow* m_currentArtwork;
    QPushButton* m_retry;
};

} // namespace vt
