#include "PlayerContent.h"

#include "cinema/CinemaHost.h"
#include "cinema/PlayerArtworkBackground.h"
#include "artwork/PackedPixel.h"
#include "artwork/RasterTarget.h"
#include "core/AppBrand.h"
#include "platform/Accessibility.h"
#include "platform/AppearanceMenu.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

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

QPainterPath roundedPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

// Drawn over everything: clears the corners outside the rounded rectangle,
// so they show what lies behind the window, and strokes the thin outline.
// The window repaints under it on every frame of its background, so it
// draws from four cached corner tiles and four one-pixel edges.
class PlayerContent::Frame final : public QWidget {
public:
    explicit Frame(PlayerContent* content) : QWidget(content), m_content(content)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const double radius = m_content->radius();
        if (radius <= 0) {
            return;
        }
        const int side = int(std::ceil(radius));
        if (m_tileRadius != radius) {
            makeTiles(radius, side);
        }
        const int w = width();
        const int h = height();
        // The edges as images: a translucent fill of a tall thin rectangle
        // goes through the span painter row by row, images are one copy.
        const QSize across(std::max(w - 2 * side, 0), 1);
        const QSize down(1, std::max(h - 2 * side, 0));
        if (m_across.size() != across || m_down.size() != down) {
            m_across = edge(across);
            m_down = edge(down);
        }
        // Most repaints are of the lyrics or the bar, away from every corner
        // and edge.
        const QRegion& region = event->region();
        const QPoint corners[4] = {{0, 0}, {w - side, 0}, {0, h - side}, {w - side, h - side}};
        const std::pair<QPoint, const QImage*> edges[4] = {
            {{side, 0}, &m_across}, {{side, h - 1}, &m_across}, {{0, side}, &m_down}, {{w - 1, side}, &m_down}};
        const auto cornerShown = [&](int i) { return region.intersects(QRect(corners[i], QSize(side, side))); };
        const auto edgeShown = [&](int i) { return region.intersects(QRect(edges[i].first, edges[i].second->size())); };
        bool any = false;
        for (int i = 0; i < 4; ++i) {
            any = any || cornerShown(i) || edgeShown(i);
        }
        if (!any) {
            return;
        }
        // The window repaints under the frame on every frame: where the
        // backing store takes it, the corners and edges go straight into its
        // pixels, without a painter's set-up.
        QPoint offset;
        if (const auto target = RasterTarget::onto(redirected(&offset), offset, region, size())) {
            for (int i = 0; i < 4; ++i) {
                if (cornerShown(i)) {
                    target->cutAndLay(corners[i] + target->offset, m_clear[i], m_outline[i]);
                }
            }
            // A column one pixel wide is stroked pixel by pixel; a row is
            // laid from its image, several pixels at a time.
            for (int i = 0; i < 4; ++i) {
                if (!edgeShown(i)) {
                    continue;
                }
                const QRect edge = QRect(edges[i].first, edges[i].second->size()).translated(target->offset);
                if (edge.width() == 1) {
                    strokeDirectly(*target, edge);
                } else {
                    target->lay(edge.topLeft(), *edges[i].second);
                }
            }
            return;
        }
        QPainter painter(this);
        for (int i = 0; i < 4; ++i) {
            if (cornerShown(i)) {
                painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
                painter.drawImage(corners[i], m_clear[i]);
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                painter.drawImage(corners[i], m_outline[i]);
            }
        }
        for (int i = 0; i < 4; ++i) {
            if (edgeShown(i)) {
                painter.drawImage(edges[i].first, *edges[i].second);
            }
        }
    }

private:
    static void strokeDirectly(const RasterTarget& target, const QRect& edge)
    {
        const QRgb stroke = qPremultiply(Frame::stroke().rgba());
        const quint32 keep = 255 - quint32(qAlpha(stroke));
        for (const QRect& part : target.region & edge) {
            for (int y = part.top(); y <= part.bottom(); ++y) {
                quint32* pixel = target.pixel(part.left(), y);
                for (int x = 0; x < part.width(); ++x) {
                    pixel[x] = stroke + PackedPixel::scaled(pixel[x], keep);
                }
            }
        }
    }

    static QColor stroke()
    {
        QColor stroke(Qt::white);
        stroke.setAlphaF(0.13);
        return stroke;
    }

    static QImage edge(QSize size)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(stroke());
        return image;
    }

    // The top-left tiles, mirrored into the other three corners.
    void makeTiles(double radius, int side)
    {
        m_tileRadius = radius;
        QImage clear(side, side, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::black);
        QImage outline(side, side, QImage::Format_ARGB32_Premultiplied);
        outline.fill(Qt::transparent);
        const QRectF round(0, 0, 2 * radius + 2, 2 * radius + 2);
        {
            QPainter painter(&clear);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.fillPath(roundedPath(round, radius), Qt::black);
        }
        {
            QPainter painter(&outline);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(stroke(), 1));
            painter.drawPath(roundedPath(round.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
        }
        const bool flips[4][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
        for (int i = 0; i < 4; ++i) {
            m_clear[i] = clear.mirrored(flips[i][0], flips[i][1]);
            m_outline[i] = outline.mirrored(flips[i][0], flips[i][1]);
        }
    }

    PlayerContent* m_content;
    double m_tileRadius = -1;
    QImage m_clear[4];
    QImage m_outline[4];
    QImage m_across;
    QImage m_down;
};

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
    connect(m_button, &QPushButton::clicked, this, [this] { m_host.enable(); });
    column->addWidget(mark, 0, Qt::AlignHCenter);
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addWidget(m_status);
    column->addWidget(m_button, 0, Qt::AlignHCenter);

    m_frame = new Frame(this);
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
        if (m_host.playbackError()) {
            m_host.clearPlaybackError();
        }
    });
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
        event->ignore();
        return;
    }
    AppearanceMenu menu(this, m_accessibility);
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
    m_emptyBackground->lower();
    m_frame->setGeometry(rect());
    m_frame->raise();
}

} // namespace vt
