/*
 * Builds the Lyrics page and ties its controls to the model. A user's action calls a model setter,
 * and the model's changed() signal leads to sync(), which reads every displayed value back, so the
 * page keeps no settings of its own. The model is required: the constructor and sync() use it
 * without a null check.
 */
#include "LyricsSettings.h"

#include "SettingsCard.h"
#include "SettingsChoices.h"
#include "SettingsDisclosure.h"
#include "SettingsGlyphButton.h"
#include "SettingsHost.h"
#include "SettingsRow.h"
#include "SettingsSlider.h"
#include "SettingsSwitch.h"
#include "SettingsText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

QVBoxLayout* pageLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(26);
    return layout;
}

} // namespace

QString LyricsSettings::scaleText(double scale)
{
    const QLocale locale;
    return locale.toString(std::round(scale * 100), 'f', 0) + locale.percent();
}

LyricsSettings::LyricsSettings(const SettingsServices& services, QWidget* parent)
    : QWidget(parent), m_model(services.model)
{
    QVBoxLayout* layout = pageLayout(this);

    auto* animation = new SettingsGroup(QStringLiteral("Animation"));
    // The choice values are plain booleans, which the chosen handler reads with toBool() and
    // sync() passes back from wordByWordEnabled(). All three must keep the same meaning: true is
    // word by word.
    m_timing = new SettingsChoices(QStringLiteral("Lyrics timing"),
                                   {
                                       {false, QStringLiteral("Line by line"), QStringLiteral("text.alignleft")},
                                       {true, QStringLiteral("Word by word"), QStringLiteral("text.word.spacing")},
                                   },
                                   nullptr, services.frameClock, services.workspace);
    animation->addWidget(m_timing);
    // The divider and note share one container so that sync() can show or hide them together.
    m_wordNote = new QWidget;
    auto* wordLayout = new QVBoxLayout(m_wordNote);
    wordLayout->setContentsMargins(0, 0, 0, 0);
    wordLayout->setSpacing(8);
    wordLayout->addWidget(new SettingsDivider);
    wordLayout->addWidget(SettingsText::note(QStringLiteral(
        "Words use a soft fill and gentle lift. Words held at least one second animate letter by letter when the "
        "script supports it. Without word timing, lyrics use line highlighting.")));
    animation->addWidget(m_wordNote);
    animation->addWidget(SettingsText::note(QStringLiteral("Word-by-word animation requires available word timings.")));
    layout->addWidget(animation);

    auto* textSize = new SettingsGroup(QStringLiteral("Text size"));
    m_sizeText = SettingsText::label(QString(), 13);
    // The system font's digits are of one width already.
    SettingsText::makeSecondary(m_sizeText);
    m_sizeText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    textSize->addWidget(new SettingsRow(QStringLiteral("Lyric text size"), std::nullopt, m_sizeText));
    auto* sizeLine = new QWidget;
    auto* sizeLayout = new QHBoxLayout(sizeLine);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->setSpacing(16);
    // Steps of 0.1 from 60 % to 180 %.
    m_size = new SettingsSlider(minimumScale, maximumScale, 12);
    m_size->setAccessibleName(QStringLiteral("Lyric text size"));
    m_sizeReset = new SettingsPushButton(QStringLiteral("Reset"));
    sizeLayout->addWidget(m_size, 1);
    sizeLayout->addWidget(m_sizeReset);
    textSize->addWidget(sizeLine);
    layout->addWidget(textSize);

    auto* troubleshooting = new SettingsGroup(QStringLiteral("Troubleshooting"));
    m_retry = new SettingsPushButton(QStringLiteral("Retry lyrics"));
    // The button is created first because the row takes it as its control.
    m_currentSong = new SettingsRow(QStringLiteral("Current song"), m_model->lyricsDiagnosticStatus(), m_retry);
    troubleshooting->addWidget(m_currentSong);
    m_matching = SettingsDisclosure::withNote(QStringLiteral("How lyric matching works"),
                                              QStringLiteral("Spicy Lyrics is checked first, then LRCLIB. Retry checks "
                                                             "the current recording again after a connection or "
                                                             "matching issue."),
                                              6);
    troubleshooting->addWidget(m_matching);
    layout->addWidget(troubleshooting);

    // The handlers capture the model pointer rather than the page and use the model as context
    // object, so Qt drops these connections if the model is destroyed.
    SettingsHost* model = m_model;
    connect(m_timing, &SettingsChoices::chosen, model,
            [model](const QVariant& word) { model->setWordByWordEnabled(word.toBool()); });
    connect(m_size, &SettingsSlider::userChanged, model, &SettingsHost::setCinemaFontScale);
    // Scale 1 is 100 %, four steps of 0.1 above the 60 % minimum.
    connect(m_sizeReset, &QPushButton::clicked, model, [model] { model->setCinemaFontScale(1); });
    connect(m_retry, &QPushButton::clicked, model, [model] { model->reloadLyrics(true); });
    // Here the page is the receiver, so a model that outlives it no longer calls sync() once the
    // page is gone.
    connect(model, &SettingsHost::changed, this, &LyricsSettings::sync);
    sync();
}

void LyricsSettings::sync()
{
    m_timing->showSelection(m_model->wordByWordEnabled());
    // Tests the animation preference, not the boolean used above: the note shows for any value
    // other than line.
    m_wordNote->setVisible(m_model->preferences().lyricsAnimation != LyricsAnimation::line);
    // One reading feeds both the label and the slider, so they agree. At 0.6 the label reads 60
    // and the slider stands at its minimum.
    const double scale = m_model->cinemaFontScale();
    m_sizeText->setText(scaleText(scale));
    m_size->showValue(scale);
    m_currentSong->setDetail(m_model->lyricsDiagnosticStatus());
    // Retry needs a current snapshot; with none, the button is disabled.
    m_retry->setEnabled(m_model->snapshot().has_value());
}

} // namespace vt
