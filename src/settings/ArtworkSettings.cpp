/*
 * Builds two groups of rows, one for choosing where covers come from and retrying the current
 * song's artwork, one explaining the placeholder. The widgets keep no settings of their own: user
 * actions go to the model, and its changed signal runs sync, which copies the stored choice and
 * the artwork status back into the controls.
 */
#include "ArtworkSettings.h"

#include "SettingsAppearance.h"
#include "SettingsCard.h"
#include "SettingsGlyphButton.h"
#include "SettingsHost.h"
#include "SettingsRow.h"
#include "SettingsSwitch.h"
#include "SettingsText.h"
#include "SettingsWheel.h"

#include "core/PlatformWording.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vt {

ArtworkSettings::ArtworkSettings(const SettingsServices& services, QWidget* parent)
    : QWidget(parent), m_model(services.model)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(26);

    auto* cover = new SettingsGroup(QStringLiteral("Cover artwork"));
    m_source = new QComboBox;
    m_source->setAccessibleName(QStringLiteral("Artwork source"));
    m_source->setFont(SettingsAppearance::font(13));
    m_source->setFixedWidth(200);
    SettingsWheel::leaveToPageUnlessFocused(m_source);
    // Each entry carries its enum value as item data, so neither the handler nor sync depends on
    // the order of the entries.
    m_source->addItem(QStringLiteral("Automatic"), QVariant::fromValue(AppArtworkSource::automatic));
    m_source->addItem(QStringLiteral("Apple Music"), QVariant::fromValue(AppArtworkSource::appleCatalog));
    m_source->addItem(QStringLiteral("Spotify"), QVariant::fromValue(AppArtworkSource::spotify));
    cover->addWidget(new SettingsRow(QStringLiteral("Artwork source"), std::nullopt, m_source));
    cover->addWidget(SettingsText::note(PlatformWording::artworkSourceNote()));
    cover->addWidget(new SettingsDivider);
    m_retry = new SettingsPushButton(QStringLiteral("Retry artwork"));
    m_currentArtwork = new SettingsRow(QStringLiteral("Current artwork"), m_model->artworkStatus(), m_retry);
    cover->addWidget(m_currentArtwork);
    layout->addWidget(cover);

    auto* missing = new SettingsGroup(QStringLiteral("When artwork is missing"));
    missing->addWidget(new SettingsRow(
        QStringLiteral("A little Versetide"),
        QStringLiteral("Songs without a cover use the Ice Blue music-note placeholder and an Electric Blue background. "
                       "The app logo is not used as song artwork.")));
    layout->addWidget(missing);

    SettingsHost* model = m_model;
    // QComboBox emits activated only for a choice the user makes, so sync moving the index can't
    // write back to the model.
    connect(m_source, &QComboBox::activated, this, [this, model](int index) {
        model->set<SettingsHost::Setting::artworkSource>(m_source->itemData(index).value<AppArtworkSource>());
    });
    connect(m_retry, &QPushButton::clicked, model, [model] { model->reloadArtwork(); });
    connect(model, &SettingsHost::changed, this, &ArtworkSettings::sync);
    // Has to come last, since sync dereferences the picker, the row and the button created above.
    sync();
}

void ArtworkSettings::sync()
{
    {
        const QSignalBlocker blocker(m_source);
        // findData gives -1 for a value with no entry, and the picker then shows no selection.
        m_source->setCurrentIndex(m_source->findData(QVariant::fromValue(m_model->preferences().artworkSource)));
    }
    m_currentArtwork->setDetail(m_model->artworkStatus());
    // A retry is offered only while the model holds a snapshot.
    m_retry->setEnabled(m_model->snapshot().has_value());
}

} // namespace vt
