/*
 * Builds the layout, background and window groups of the player's settings and ties them to the
 * model. Data runs in a loop: a user action writes one value to the model, the model's changed
 * signal runs sync, and sync fills the controls and texts from the model. The control signals
 * connected here stand for user actions, so filling the controls doesn't write anything back. The
 * background style also decides which blocks of extra controls are visible. Controls the platform
 * can't honour are disabled and shown off, while the stored value is left alone.
 */
#include "FloatingPlayerSettings.h"

#include "SettingsAppearance.h"
#include "SettingsBackgroundChoices.h"
#include "SettingsCard.h"
#include "SettingsChoices.h"
#include "SettingsHost.h"
#include "SettingsRow.h"
#include "SettingsSlider.h"
#include "SettingsSwitch.h"
#include "SettingsText.h"
#include "SettingsWheel.h"

#include "core/PlatformWording.h"
#include "platform/WindowSystem.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstdio>

namespace vt {

namespace {

// The format must take exactly one double. The result is cut at 63 characters rather than
// overrunning the buffer; "%.0f%%" with 125.0 gives "125%".
QString formatted(const char* format, double value)
{
    // The C library's own formatting: the locale never changes the digits.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer);
}

// Starts empty; sync writes the text, so the label never shows a value the model doesn't hold.
QLabel* valueLabel()
{
    // The system font's digits are of one width already.
    QLabel* label = SettingsText::label(QString(), 13);
    // Right-aligned so that the end of the number stays put while a drag changes its length, as
    // from 95% to 100%.
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QPushButton* resetButton()
{
    auto* button = new QPushButton(QStringLiteral("Reset"));
    // Keeps Enter in a dialog from pressing a reset by way of the auto-default button.
    button->setAutoDefault(false);
    button->setFont(SettingsAppearance::font(13));
    return button;
}

QComboBox* picker(const QString& accessibleName)
{
    auto* box = new QComboBox;
    box->setAccessibleName(accessibleName);
    box->setFont(SettingsAppearance::font(13));
    // The callers add the entries after this returns; with this policy the width follows the
    // contents whenever they change.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    SettingsWheel::leaveToPageUnlessFocused(box);
    return box;
}

// A vertical block of pieces that shows or hides as a whole.
QWidget* block(QVBoxLayout*& layout)
{
    // The caller receives the layout through the reference and fills it, then adds the returned
    // widget to its group. Each block brings its own divider as its first piece, so hiding the
    // block leaves no stray line behind.
    auto* widget = new QWidget;
    layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return widget;
}

QWidget* sliderLine(QWidget* slider, QPushButton* reset)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the slider all the spare width, while the button keeps its natural
    // size.
    layout->addWidget(slider, 1);
    layout->addWidget(reset);
    return line;
}

} // namespace

// A rate with no requested number means following the display; a requested 60 gives "60 fps".
QString FloatingPlayerSettings::frameRateTitle(BackgroundFrameRate rate)
{
    const std::optional<int> requested = BackgroundFrameRates::requested(rate);
    if (!requested) {
        return QStringLiteral("Match monitor");
    }
    return QString::number(*requested) + QStringLiteral(" fps");
}

// Takes a fraction, not a percentage, and rounds to whole percents: 0.35 gives "35%" and 2.5 gives
// "250%".
QString FloatingPlayerSettings::percentText(double value)
{
    return formatted("%.0f%%", value * 100);
}

// The same number with the sign spelled out for assistive technology: 0.35 gives "35 percent".
QString FloatingPlayerSettings::percentAccessibleText(double value)
{
    return formatted("%.0f percent", value * 100);
}

FloatingPlayerSettings::FloatingPlayerSettings(const SettingsServices& services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    // Kept in a local so that the handlers below can capture the model itself instead of the
    // widget.
    SettingsHost* model = services.model;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(26);

    // Layout.
    auto* layoutGroup = new SettingsGroup(QStringLiteral("Layout"));
    layoutGroup->addWidget(new SettingsRow(
        QStringLiteral("Player layout"),
        QStringLiteral(
            "Full adapts automatically as you resize. Compact keeps the stacked layout at any window size.")));
    // The choice values are plain booleans, true for Compact. The chosen handler and sync both
    // rely on that meaning.
    m_layout = new SettingsChoices(QStringLiteral("Player layout"),
                                   {
                                       {false, QStringLiteral("Full"), QStringLiteral("rectangle.split.2x1")},
                                       {true, QStringLiteral("Compact"), QStringLiteral("rectangle.portrait")},
                                   },
                                   nullptr, services.frameClock, services.workspace);
    layoutGroup->addWidget(m_layout);
    layoutGroup->addWidget(new SettingsDivider);
    m_showLyrics = new SettingsToggle(
        QStringLiteral("Show lyrics"),
        QStringLiteral(
            "Turn off to show only artwork and playback controls. Your Full or Compact layout stays selected."));
    layoutGroup->addWidget(m_showLyrics);
    layoutGroup->addWidget(new SettingsDivider);
    m_mediaControls =
        new SettingsToggle(QStringLiteral("Show media controls"),
                           QStringLiteral("Compact and artwork-only controls appear near the bottom on hover."));
    layoutGroup->addWidget(m_mediaControls);
    layout->addWidget(layoutGroup);

    // Background.
    auto* backgroundGroup = new SettingsGroup(QStringLiteral("Background"));
    backgroundGroup->addWidget(new SettingsRow(QStringLiteral("Background"), PlatformWording::backgroundNote()));
    m_background = new SettingsBackgroundChoices;
    backgroundGroup->addWidget(m_background);

    // Filled in by block() through its reference parameter; the null is never used.
    QVBoxLayout* dynamicLayout = nullptr;
    m_dynamicBlock = block(dynamicLayout);
    dynamicLayout->addWidget(new SettingsDivider);
    m_frameRate = picker(QStringLiteral("Background frame rate"));
    // The entries follow the order of the enum's cases, and the value travels as item data, so a
    // new case appears here without touching the handler or sync.
    for (const BackgroundFrameRate rate : allCases<BackgroundFrameRate>()) {
        m_frameRate->addItem(frameRateTitle(rate), QVariant::fromValue(rate));
    }
    dynamicLayout->addWidget(new SettingsRow(
        QStringLiteral("Background frame rate"),
        QStringLiteral("Match monitor follows the player’s display. Higher rates use more energy; actual rendering "
                       "depends on display and system load."),
        m_frameRate));
    dynamicLayout->addWidget(new SettingsDivider);
    m_saturationText = valueLabel();
    dynamicLayout->addWidget(new SettingsRow(QStringLiteral("Background saturation"),
                                             QStringLiteral("Increase the richness of the dynamic artwork colors."),
                                             m_saturationText));
    // Steps of 0.1 from 1 to 8.
    m_saturation = new SettingsSlider(DynamicBackgroundSaturation::minimum, DynamicBackgroundSaturation::maximum, 70);
    m_saturation->setAccessibleName(QStringLiteral("Dynamic background saturation"));
    m_saturationReset = resetButton();
    dynamicLayout->addWidget(sliderLine(m_saturation, m_saturationReset));
    backgroundGroup->addWidget(m_dynamicBlock);

    QVBoxLayout* dimmingLayout = nullptr;
    // Dimming has a block of its own because sync shows it for two styles, while the frame rate
    // and saturation above belong to the dynamic style alone.
    m_dimmingBlock = block(dimmingLayout);
    dimmingLayout->addWidget(new SettingsDivider);
    m_dimmingText = valueLabel();
    dimmingLayout->addWidget(new SettingsRow(
        QStringLiteral("Background dimming"),
        QStringLiteral("Darken the background for readability. Set 100% for fully black."), m_dimmingText));
    m_dimming = new SettingsSlider(DynamicBackgroundDim::minimum, DynamicBackgroundDim::maximum,
                                   SettingsSlider::continuousSteps);
    m_dimming->setAccessibleName(QStringLiteral("Background black overlay opacity"));
    // The visible text beside the slider comes from percentText; this gives assistive technology
    // the worded form of the same fraction.
    m_dimming->setAccessibleValueText(&FloatingPlayerSettings::percentAccessibleText);
    m_dimmingReset = resetButton();
    // Tells this button apart from the saturation one, which also reads "Reset".
    m_dimmingReset->setAccessibleName(QStringLiteral("Reset background dimming"));
    dimmingLayout->addWidget(sliderLine(m_dimming, m_dimmingReset));
    backgroundGroup->addWidget(m_dimmingBlock);

    QVBoxLayout* tintLayout = nullptr;
    m_tintBlock = block(tintLayout);
    tintLayout->addWidget(new SettingsDivider);
    m_tint = picker(QStringLiteral("Tinted Glass tint"));
    // The item data, not the wording, is what is stored and what sync looks up, so the titles can
    // change freely.
    m_tint->addItem(QStringLiteral("Black"), QVariant::fromValue(DynamicGlassTone::black));
    m_tint->addItem(QStringLiteral("Artwork color"), QVariant::fromValue(DynamicGlassTone::colored));
    tintLayout->addWidget(
        new SettingsRow(QStringLiteral("Tinted Glass tint"),
                        QStringLiteral("Keep the black fade or use the artwork’s dominant palette color."), m_tint));
    backgroundGroup->addWidget(m_tintBlock);
    layout->addWidget(backgroundGroup);

    // Window behaviour.
    auto* windowGroup = new SettingsGroup(QStringLiteral("Window behavior"));
    // Native Wayland lets no client keep itself above others, nor choose or
    // learn its own place: those controls say so there.
    const bool wayland = WindowSystem::nativeWayland();
    m_pinned = new SettingsToggle(QStringLiteral("Always on Top"),
                                  wayland ? PlatformWording::alwaysOnTopWaylandDetail()
                                          : QStringLiteral("Keep the widget above ordinary windows across desktops."));
    // Only the switch is disabled, not the whole toggle, so the title and the explanation stay as
    // they are.
    m_pinned->switchControl()->setEnabled(!wayland);
    windowGroup->addWidget(m_pinned);
    windowGroup->addWidget(new SettingsDivider);
    m_fullScreen =
        new SettingsToggle(PlatformWording::fullScreenSpacesTitle(), PlatformWording::fullScreenSpacesDetail());
    // No desktop shows a window over a full-screen app: the switch stays off
    // there, whatever is stored.
    if constexpr (!PlatformWording::macWording) {
        m_fullScreen->switchControl()->setEnabled(false);
    }
    windowGroup->addWidget(m_fullScreen);
    windowGroup->addWidget(new SettingsDivider);
    m_hideWhenInactive = new SettingsToggle(
        QStringLiteral("Hide when nothing is playing"),
        QStringLiteral(
            "Hide when no song is available and return when a song is detected. Paused songs stay visible."));
    windowGroup->addWidget(m_hideWhenInactive);
    windowGroup->addWidget(new SettingsDivider);
    windowGroup->addWidget(new SettingsRow(QStringLiteral("Move and resize"),
                                           wayland ? PlatformWording::moveAndResizeWaylandDetail()
                                                   : PlatformWording::moveAndResizeDetail()));
    layout->addWidget(windowGroup);

    // The user's actions, and only those, write to the model.
    connect(m_layout, &SettingsChoices::chosen, this, [model](const QVariant& compact) {
        // Turns the boolean of the chosen tile back into the layout mode; true is Compact.
        model->selectLayout(compact.toBool() ? PlayerLayoutMode::compact : PlayerLayoutMode::full);
    });
    // The model is the receiver here, so Qt drops the connection when either the toggle or the
    // model is destroyed.
    connect(m_showLyrics, &SettingsToggle::toggledByUser, model, &SettingsHost::setShowLyrics);
    connect(m_mediaControls, &SettingsToggle::toggledByUser, model, &SettingsHost::setMediaControlsVisible);
    connect(m_background, &SettingsBackgroundChoices::chosen, model,
            [model](WidgetBackground value) { model->set<SettingsHost::Setting::widgetBackground>(value); });
    // This handler reads the picker through this, so the widget is the context object and the
    // handler can't run after it is gone. The tint picker below does the same.
    connect(m_frameRate, &QComboBox::activated, this, [this, model](int index) {
        model->set<SettingsHost::Setting::backgroundFrameRate>(
            m_frameRate->itemData(index).value<BackgroundFrameRate>());
    });
    // Only the model is written here. The percentage beside the slider is refreshed by sync, as
    // the dimming one is.
    connect(m_saturation, &SettingsSlider::userChanged, model,
            [model](double value) { model->set<SettingsHost::Setting::dynamicBackgroundSaturation>(value); });
    connect(m_saturationReset, &QPushButton::clicked, model, [model] {
        // A reset writes the default to the model instead of moving the slider; the slider and its
        // text follow through sync.
        model->set<SettingsHost::Setting::dynamicBackgroundSaturation>(DynamicBackgroundSaturation::defaultValue);
    });
    connect(m_dimming, &SettingsSlider::userChanged, model,
            [model](double value) { model->set<SettingsHost::Setting::dynamicBackgroundDim>(value); });
    connect(m_dimmingReset, &QPushButton::clicked, model,
            [model] { model->set<SettingsHost::Setting::dynamicBackgroundDim>(DynamicBackgroundDim::defaultValue); });
    connect(m_tint, &QComboBox::activated, this, [this, model](int index) {
        // activated fires for the user's choice only, so the index that sync sets never comes back
        // here.
        model->set<SettingsHost::Setting::dynamicGlassTone>(m_tint->itemData(index).value<DynamicGlassTone>());
    });
    connect(m_pinned, &SettingsToggle::toggledByUser, model, &SettingsHost::setPinned);
    connect(m_fullScreen, &SettingsToggle::toggledByUser, model,
            [model](bool on) { model->set<SettingsHost::Setting::showInFullScreenSpaces>(on); });
    connect(m_hideWhenInactive, &SettingsToggle::toggledByUser, model,
            [model](bool on) { model->set<SettingsHost::Setting::hideWhenInactive>(on); });

    connect(model, &SettingsHost::changed, this, &FloatingPlayerSettings::sync);
    // The first fill comes after all the controls exist, since sync touches nearly every one of
    // them without a null check.
    sync();
}

// Copies the model into the controls and may run at any time after construction. Nothing here
// writes to the model, which keeps a changed signal from setting off another change.
void FloatingPlayerSettings::sync()
{
    SettingsHost* model = m_services.model;
    const StoredPlayerSettings& preferences = model->preferences();
    // Shows the effective mode as the model reports it, rather than reading a layout from the
    // stored preferences. The comparison gives the same boolean the tiles carry.
    m_layout->showSelection(model->effectiveLayoutMode() == PlayerLayoutMode::compact);
    m_showLyrics->showValue(model->showLyrics());
    m_mediaControls->showValue(model->mediaControlsVisible());

    const WidgetBackground style = preferences.widgetBackground;
    m_background->showSelection(style);
    // The three visibilities follow from the style alone: standard shows dimming, dynamic shows
    // frame rate, saturation and dimming, and dynamicGlass shows only the tint. Any other style
    // shows none of these blocks. Hidden controls are still filled below, so they are right as
    // soon as their block appears.
    m_dynamicBlock->setVisible(style == WidgetBackground::dynamic);
    m_dimmingBlock->setVisible(style == WidgetBackground::standard || style == WidgetBackground::dynamic);
    m_tintBlock->setVisible(style == WidgetBackground::dynamicGlass);

    {
        // Silences currentIndexChanged during the update; the blocker ends with these braces, so
        // later user choices are signalled again.
        const QSignalBlocker blocker(m_frameRate);
        m_frameRate->setCurrentIndex(m_frameRate->findData(QVariant::fromValue(preferences.backgroundFrameRate)));
    }
    const double saturation = preferences.dynamicBackgroundSaturation;
    // Saturation is a factor, with 1 reading as 100%, so a factor of 3 shows as "300%".
    m_saturationText->setText(percentText(saturation));
    m_saturation->showValue(saturation);
    const double dim = preferences.dynamicBackgroundDim;
    m_dimmingText->setText(percentText(dim));
    m_dimming->showValue(dim);
    {
        const QSignalBlocker blocker(m_tint);
        // A tone with no entry makes findData return -1, which leaves the picker without a
        // selection.
        m_tint->setCurrentIndex(m_tint->findData(QVariant::fromValue(preferences.dynamicGlassTone)));
    }
    // On native Wayland the switch reads off even if the model says pinned, matching the disabled
    // control; the model keeps its value.
    m_pinned->showValue(model->pinned() && !WindowSystem::nativeWayland());
    // Outside macOS wording this is false whatever is stored, in step with the switch the
    // constructor disabled.
    m_fullScreen->showValue(PlatformWording::macWording && preferences.showInFullScreenSpaces);
    m_hideWhenInactive->showValue(preferences.hideWhenInactive);
}

} // namespace vt
