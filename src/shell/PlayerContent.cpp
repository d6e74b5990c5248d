/*
 * Keeps the cinema view and an empty state stacked in one rectangle, with the frame above both,
 * and shows one of the two at a time. The host's change signal drives it: each change runs
 * evaluate, which chooses the view from the snapshot, refreshes the texts and brings the playback
 * alert in line with the host's error. Control flows back through the empty state's button and
 * through dismissing that alert, which clears the error in the host. Alerts delete themselves on
 * closing, so they are held through guarded pointers.
 */
#include "PlayerContent.h"

#include "cinema/CinemaHost.h"
#include "cinema/PlayerArtworkBackground.h"
#include "cinema/PlayerFrame.h"
#include "core/AppBrand.h"
#include "platform/Accessibility.h"
#include "platform/AppearanceMenu.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace vt {

namespace {

// The brand mark in white, scaled to fit 64 x 50.
class BrandMark final : public QWidget {
public:
    explicit BrandMark(QWidget* parent) : QWidget(parent) { setFixedSize(64, 50); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QSizeF fitted = QSizeF(AppBrand::menuBarImageSize).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        AppBrand::drawLogo(&painter, target, Qt::white);
    }
};

} // namespace

// Children are built before the first evaluate, which uses them without null checks. The empty
// state's background stays out of the column layout; resizeEvent sizes it instead.
PlayerContent::PlayerContent(VersetideCinemaView::Hosts hosts, bool nativeContextMenu, CinemaActions::Hooks hooks,
                             QWidget* parent, FrameClock* clock, Accessibility* accessibility)
    : QWidget(parent), m_host(hosts.cinema), m_accessibility(accessibility), m_nativeContextMenu(nativeContextMenu),
      m_hooks(std::move(hooks))
{
    m_cinema = new VersetideCinemaView(hosts, this, clock, accessibility);

    m_empty = new QWidget(this);
    m_emptyBackground = new PlayerArtworkBackground(hosts.background, m_empty, clock, accessibility);
    auto* column = new QVBoxLayout(m_empty);
    // Centred up and down only: the status sentence takes the whole width
    // and wraps where the window is narrow, not at a width of its own.
    column->setAlignment(Qt::AlignVCenter);
    column->setSpacing(16);
    auto* mark = new BrandMark(m_empty);
    auto* name = new QLabel(QStringLiteral("Versetide"), m_empty);
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    QFont nameFont = name->font();
    nameFont.setPixelSize(26);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setStyleSheet(QStringLiteral("color: white;"));
    m_status = new QLabel(m_empty);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(AppBrand::iceBlue().name()));
    m_button = new QPushButton(m_empty);
    m_button->setCursor(Qt::PointingHandCursor);
    // A light bezel: the background behind it is often the same brand blue.
    m_button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(255, 255, 255, 56);"
                                           " border: none; border-radius: 8px; padding: 6px 14px; }"
                                           " QPushButton:pressed { background: rgba(255, 255, 255, 90); }"));
    // Both captions, "Refresh" and "Enable player integration", lead to this same call.
    connect(m_button, &QPushButton::clicked, this, [this] { m_host.enable(); });
    column->addWidget(mark, 0, Qt::AlignHCenter);
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addWidget(m_status);
    column->addWidget(m_button, 0, Qt::AlignHCenter);

    m_frame = new PlayerFrame([this] { return radius(); }, this);
    connect(&m_host, &CinemaHost::changed, this, &PlayerContent::evaluate);
    evaluate();
}

PlayerContent::~PlayerContent() = default;

QMessageBox* PlayerContent::playbackAlert() const
{
    return m_playbackAlert;
}

QMessageBox* PlayerContent::noLyricsAlert() const
{
    return m_noLyricsAlert;
}

double PlayerContent::radius() const
{
    return m_host.cinemaWindowZoomed() ? 0 : cornerRadius;
}

void PlayerContent::evaluate()
{
    const bool song = m_host.snapshot().has_value();
    m_cinema->setVisible(song);
    m_empty->setVisible(!song);
    m_status->setText(m_host.status());
    m_button->setText(m_host.enabled() ? QStringLiteral("Refresh") : QStringLiteral("Enable player integration"));
    m_frame->raise();
    // The frame covers the window: repainting it repaints everything.
    if (radius() != m_paintedRadius) {
        m_paintedRadius = radius();
        m_frame->update();
    }
    updatePlaybackAlert();
}

// The box is returned unshown and deletes itself when closed. A caller that deletes it by hand
// must first turn WA_DeleteOnClose off, as NativePlayerGlass does around exec.
QMessageBox* PlayerContent::makeAlert(const QString& title, const QString& message, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Versetide"));
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    if (!message.isEmpty()) {
        box->setInformativeText(message);
    }
    box->setStandardButtons(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    // Outside sentences are shown as they are, never as markup.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
    }
    return box;
}

// Covers three cases: no error closes an open alert, an error with an alert open replaces its
// text, and an error without one opens a new alert. Repeated host changes therefore don't stack
// boxes.
void PlayerContent::updatePlaybackAlert()
{
    const auto& error = m_host.playbackError();
    if (!error) {
        if (m_playbackAlert) {
            m_playbackAlert->close();
        }
        return;
    }
    if (m_playbackAlert) {
        m_playbackAlert->setInformativeText(*error);
        return;
    }
    m_playbackAlert = makeAlert(QString::fromLatin1(playbackErrorTitle), *error, this);
    // Dismissing the alert in any way acknowledges the failure.
    connect(m_playbackAlert, &QMessageBox::finished, this, [this] {
        // The alert also finishes when it is closed because the error has already gone; the check
        // avoids clearing it a second time.
        if (m_host.playbackError()) {
            m_host.clearPlaybackError();
        }
    });
    // Unlike exec, open returns at once, so evaluate isn't held up inside the host's signal.
    m_playbackAlert->open();
}

void PlayerContent::showNoLyricsMessage()
{
    if (m_noLyricsAlert) {
        m_noLyricsAlert->close();
    }
    m_noLyricsAlert = makeAlert(QString::fromLatin1(noLyricsTitle), {}, this);
    m_noLyricsAlert->open();
}

void PlayerContent::populateMenu(QMenu& menu, const CinemaActions::Hooks& hooks)
{
    CinemaActions::populate(menu, m_host, hooks);
}

void PlayerContent::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_nativeContextMenu) {
        // An ignored context-menu event goes on to the parent widget, which can then show its own
        // menu.
        event->ignore();
        return;
    }
    AppearanceMenu menu(this, m_accessibility);
    // Changes go into a copy, so the stored hooks stay as they were passed in. Capturing this is
    // fine as the menu lives only until exec returns.
    CinemaActions::Hooks hooks = m_hooks;
    hooks.unavailableLyrics = [this] { showNoLyricsMessage(); };
    hooks.settingsAction = nullptr;
    populateMenu(menu, hooks);
    menu.exec(event->globalPos());
}

void PlayerContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_cinema->setGeometry(rect());
    m_empty->setGeometry(rect());
    m_emptyBackground->setGeometry(m_empty->rect());
    // The background is a sibling of the labels and the button, so it has to lie beneath them.
    m_emptyBackground->lower();
    m_frame->setGeometry(rect());
    m_frame->raise();
}

} // namespace vt
