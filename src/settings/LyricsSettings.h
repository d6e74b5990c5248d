#pragma once

#include "SettingsServices.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace vt {

class SettingsChoices;
class SettingsDisclosure;
class SettingsRow;
class SettingsSlider;

// The Appearance page's lyric settings: line or word timing, the lyric text
// size, and a retry of the current song's lyrics.
class LyricsSettings : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumScale = 0.6;
    static constexpr double maximumScale = 1.8;

    explicit LyricsSettings(const SettingsServices& services, QWidget* parent = nullptr);

    // The size factor as a whole percentage in the user's locale ("100%").
    static QString scaleText(double scale);

    SettingsChoices* timingChoice() const { return m_timing; }
    QWidget* wordNote() const { return m_wordNote; }
    QLabel* sizeText() const { return m_sizeText; }
    SettingsSlider* sizeSlider() const { return m_size; }
    QPushButton* sizeReset() const { return m_sizeReset; }
    SettingsRow* currentSongRow() const { return m_currentSong; }
    QPushButton* retryButton() const { return m_retry; }
    SettingsDisclosure* matchingDisclosure() const { return m_matching; }

    void sync();

private:
    SettingsHost* m_model;
    SettingsChoices* m_timing;
    QWidget* m_wordNote;
    QLabel* m_sizeText;
    SettingsSlider* m_size;
    QPushButton* m_sizeReset;
    SettingsRow* m_currentSong;
    QPushButton* m_retry;
    SettingsDisclosure* m_matching;
};

} // namespace vt
