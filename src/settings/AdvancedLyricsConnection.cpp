/*
 * Builds a disclosure holding two inputs, a publishable key and a track link, and passes what is
 * entered to the model. Button clicks copy the text, empty the field and call the model; edits and
 * the model's changed signal both lead to sync(), which works out afresh what is visible and
 * enabled. Whether a key is stored is asked of the model each time, so no copy of that answer is
 * kept here.
 */
#include "AdvancedLyricsConnection.h"

#include "SettingsAppearance.h"
#include "SettingsDisclosure.h"
#include "SettingsGlyphButton.h"
#include "SettingsHost.h"
#include "SettingsLink.h"
#include "SettingsLook.h"
#include "SettingsText.h"

#include "core/Endpoints.h"
#include "core/PlatformWording.h"
#include "raster/SymbolImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vt {

namespace {

QLineEdit* field(const QString& placeholder)
{
    auto* out = new QLineEdit;
    out->setPlaceholderText(placeholder);
    out->setFont(SettingsAppearance::font(13));
    out->setClearButtonEnabled(false);
    return out;
}

// "Stored in Keychain" beside its lock, in the secondary grey.
class StoredLabel : public QWidget {
public:
    // The left margin of 20 leaves room for the 14 pixel lock painted at the edge, plus a gap of 6
    // before the text.
    StoredLabel()
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(20, 0, 0, 0);
        QLabel* text = SettingsText::label(PlatformWording::storedKeyLabel(), 13);
        SettingsText::makeSecondary(text);
        layout->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const SettingsLook& look = SettingsLook::of(this);
        // Centres the lock vertically: at a height of 20 it starts at (20 - 14) / 2 = 3. Without a
        // point size given, the glyph takes the rectangle's shorter side, 14.
        SymbolImage::paint(painter, QStringLiteral("lock.fill"), QRectF(0, (height() - 14) / 2.0, 14, 14),
                           look.color(SettingsAppearance::secondary()));
    }
};

} // namespace

// services.model must not be null, since sync() reads it before the constructor ends.
AdvancedLyricsConnection::AdvancedLyricsConnection(const SettingsServices& services, QWidget* parent)
    : QWidget(parent), m_model(services.model)
{
    const Endpoints& endpoints = services.endpoints ? *services.endpoints : Endpoints::shipped();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 12, 0, 0);
    contentLayout->setSpacing(12);

    m_keyBlock = new QWidget;
    auto* keyLayout = new QVBoxLayout(m_keyBlock);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    keyLayout->setSpacing(12);
    m_key = field(QStringLiteral("Publishable key (") + endpoints.spicyKeyPrefix + QStringLiteral("…)"));
    // A password field: never shown, copied, predicted or handed to an
    // input method's history, and its accessible value is masked.
    m_key->setEchoMode(QLineEdit::Password);
    m_key->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                               | Qt::ImhNoAutoUppercase);
    m_key->setAccessibleName(QStringLiteral("Spicy Lyrics publishable key"));
    // This removes the right-click menu only; a key can still be pasted with the keyboard
    // shortcut.
    m_key->setContextMenuPolicy(Qt::NoContextMenu);
    keyLayout->addWidget(m_key);

    auto* actions = new QWidget;
    auto* actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    m_save = new SettingsPushButton(QStringLiteral("Save key"));
    m_stored = new StoredLabel;
    m_remove = new SettingsPushButton(QStringLiteral("Remove key"));
    actionsLayout->addWidget(m_save);
    actionsLayout->addWidget(m_stored);
    actionsLayout->addStretch(1);
    actionsLayout->addWidget(m_remove);
    keyLayout->addWidget(actions);

    m_dashboard =
        new SettingsLink(QStringLiteral("Spicy Lyrics dashboard"),
                         SettingsLink::page(endpoints.spicyDeveloperSite, QStringLiteral("/dashboard/applications")),
                         services.urlOpener);
    keyLayout->addWidget(m_dashboard);
    // Without a known prefix the brackets are dropped too, so the note never shows a bare "(…)".
    const QString secret = endpoints.spicySecretKeyPrefix.isEmpty()
        ? QStringLiteral("Never enter a secret key here.")
        : QStringLiteral("Never enter a secret key (") + endpoints.spicySecretKeyPrefix + QStringLiteral("…) here.");
    keyLayout->addWidget(SettingsText::note(
        QStringLiteral("Enable client access for native requests without an Origin header. ") + secret));
    contentLayout->addWidget(m_keyBlock);

    m_trackLink = field(QStringLiteral("Exact Spotify track link (optional)"));
    m_trackLink->setAccessibleName(QStringLiteral("Exact Spotify track link"));
    contentLayout->addWidget(m_trackLink);
    m_useLink = new SettingsPushButton(QStringLiteral("Use link for current song"));
    contentLayout->addWidget(m_useLink, 0, Qt::AlignLeft);
    contentLayout->addWidget(SettingsText::note(PlatformWording::trackLinkNote()));

    m_disclosure = new SettingsDisclosure(QStringLiteral("Advanced connection"), content);
    layout->addWidget(m_disclosure);

    // Connected only after both fields are filled with their placeholders and all buttons exist,
    // because sync() touches widgets from the whole panel.
    connect(m_key, &QLineEdit::textChanged, this, &AdvancedLyricsConnection::sync);
    connect(m_trackLink, &QLineEdit::textChanged, this, &AdvancedLyricsConnection::sync);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // The model trims; whatever it answers, the field is emptied.
        const QString key = m_key->text();
        // The key has to be copied before this: clearing emits textChanged, so sync() runs at once
        // and disables the save button before the model is called.
        m_key->clear();
        m_model->saveSpicyKey(key);
    });
    connect(m_remove, &QPushButton::clicked, m_model, &SettingsHost::removeSpicyKey);
    connect(m_useLink, &QPushButton::clicked, this, [this] {
        const QString link = m_trackLink->text();
        // The same order as for the key: copy, clear, then hand over.
        m_trackLink->clear();
        m_model->setSpicyTrackLink(link);
    });
    connect(m_model, &SettingsHost::changed, this, &AdvancedLyricsConnection::sync);
    // Sets the first state, as no signal has fired yet. By now the widgets sit in their parents;
    // showing one that had no parent would open it as a window of its own.
    sync();
}

void AdvancedLyricsConnection::sync()
{
    // Hides the key field, its buttons, the dashboard link and the note together; the track link
    // stays available either way.
    m_keyBlock->setVisible(!m_model->usesLyricsBackend());
    // Tests the untrimmed text, so a single space already enables the button.
    m_save->setEnabled(!m_key->text().isEmpty());
    const bool saved = m_model->spicyKeySaved();
    m_stored->setVisible(saved);
    m_remove->setVisible(saved);
    // A link applies to the current song, so text alone is not enough: the model must also have a
    // snapshot.
    m_useLink->setEnabled(m_model->snapshot().has_value() && !m_trackLink->text().isEmpty());
}

} // namespace vt
