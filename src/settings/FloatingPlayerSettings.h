#pragma once

#include "SettingsServices.h"

#include "artwork/BackgroundSettings.h"
#include "artwork/WidgetBackground.h"

#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace vt {

class SettingsBackgroundChoices;
class SettingsChoices;
class SettingsSlider;
class SettingsToggle;

// The Appearance page's player settings: layout, background style with the
// style's own controls, and window behaviour. Every control writes to the
// model on the user's action only; filling the page writes nothing.
class FloatingPlayerSettings : public QWidget {
    Q_OBJECT
public:
    explicit FloatingPlayerSettings(const SettingsServices& services, QWidget* parent = nullptr);

    // "Match monitor", or the rate and " fps".
    static QString frameRateTitle(BackgroundFrameRate rate);
    // "%.0f%%" of the value times 100, by the C library's rules.
    static QString percentText(double value);
    // "%.0f percent" of the value times 100.
    static QString percentAccessibleText(double value);

    SettingsChoices* layoutChoice() const { return m_layout; }
    SettingsToggle* showLyricsToggle() const { return m_showLyrics; }
    SettingsToggle* mediaControlsToggle() const { return m_mediaControls; }
    SettingsBackgroundChoices* backgroundChoices() const { return m_background; }
    QComboBox* frameRatePicker() const { return m_frameRate; }
    SettingsSlider* saturationSlider() const { return m_saturation; }
    QLabel* saturationText() const { return m_saturationText; }
    QPushButton* saturationReset() const { return m_saturationReset; }
    SettingsSlider* dimmingSlider() const { return m_dimming; }
    QLabel* dimmingText() const { return m_dimmingText; }
    QPushButton* dimmingReset() const { return m_dimmingReset; }
    QComboBox* tintPicker() const { return m_tint; }
    SettingsToggle* pinnedToggle() const { return m_pinned; }
    SettingsToggle* fullScreenToggle() const { return m_fullScreen; }
    SettingsToggle* hideWhenInactiveToggle() const { return m_hideWhenInactive; }
    // The blocks below the style chooser: frame rate and saturation, dimming, tint.
    QWidget* dynamicBlock() const { return m_dynamicBlock; }
    QWidget* dimmingBlock() const { return m_dimmingBlock; }
    QWidget* tintBlock() const { return m_tintBlock; }

    void sync();

private:
    SettingsServices m_services;
    SettingsChoices* m_layout;
    SettingsToggle* m_showLyrics;
    SettingsToggle* m_mediaControls;
    SettingsBackgroundChoices* m_background;
    QWidget* m_dynamicBlock;
    QComboBox* m_frameRate;
    SettingsSlider* m_saturation;
    QLabel* m_saturationText;
    QPushButton* m_saturationReset;
    QWidget* m_dimmingBlock;
    SettingsSlider* m_dimming;
    QLabel* m_dimmingText;
    QPushButton* m_dimmingReset;
    QWidget* m_tintBlock;
    QComboBox* m_tint;
    SettingsToggle* m_pinned;
    SettingsToggle* m_fullScreen;
    SettingsToggle* m_hideWhenInactive;
};

} // namespace vt
