/*
 * Shows the widget backgrounds as a row of preview tiles, one for each style. A tile paints a
 * miniature player over a gradient desktop, and drawPanel() supplies the part that differs between
 * styles. A click only emits chosen(); the mark moves when showSelection() is called with the new
 * style. The owner therefore has to answer chosen() with that call, or the old tile stays marked.
 */
#include "SettingsBackgroundChoices.h"

#include "SettingsLook.h"

#include "raster/SymbolImage.h"

#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vt {

namespace {

// The system colours of the previews.
const QColor systemOrange(255, 149, 0);
const QColor systemPink(255, 45, 85);
const QColor systemPurple(175, 82, 222);
const QColor systemIndigo(88, 86, 214);

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

// The radius of half the height makes the ends fully round. The painter's pen and brush stay
// changed afterwards, and paint() undoes that with its final restore.
void capsule(QPainter& p, double x, double y, double w, double h, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(x, y, w, h), h / 2, h / 2);
}

QPainterPath panelShape(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, 9, 9);
    return path;
}

// The dark ultra-thin material: a translucent dark pane.
void darkMaterial(QPainter& p, const QPainterPath& shape)
{
    p.fillPath(shape, QColor::fromRgbF(0.12f, 0.12f, 0.16f, 0.42f));
    p.fillPath(shape, white(0.06));
}

// The two glass styles start from the same dark material, which lets the desktop show through. The
// caller must have painted that desktop already.
void drawPanel(QPainter& p, const QRectF& rect, WidgetBackground style)
{
    const QPainterPath shape = panelShape(rect);
    switch (style) {
    case WidgetBackground::standard:
        p.fillPath(shape, QColor::fromRgbF(0.27f, 0.21f, 0.57f));
        break;
    case WidgetBackground::dynamic: {
        QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
        // A copy, since the shared colour is constant. At 0.9 alpha the middle of the gradient
        // lets a little of the desktop through, while both ends are opaque.
        QColor pink = systemPink;
        pink.setAlphaF(0.9f);
        gradient.setColorAt(0, systemPurple);
        gradient.setColorAt(0.5, pink);
        gradient.setColorAt(1, systemIndigo);
        p.fillPath(shape, gradient);
        break;
    }
    case WidgetBackground::glass:
        darkMaterial(p, shape);
        break;
    case WidgetBackground::dynamicGlass: {
        darkMaterial(p, shape);
        // Black runs from nearly opaque at the top to fully clear at the bottom, so the lower edge
        // looks the same as plain glass.
        QLinearGradient fade(rect.topLeft(), rect.bottomLeft());
        fade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.95f));
        fade.setColorAt(0.5, QColor::fromRgbF(0, 0, 0, 0.5f));
        fade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
        p.fillPath(shape, fade);
        break;
    }
    }
}

} // namespace

namespace SettingsBackgroundIllustration {

// The title serves as both the tile's text and its accessible name. A value outside the listed
// cases gives an empty string.
QString title(WidgetBackground style)
{
    switch (style) {
    case WidgetBackground::standard:
        return QStringLiteral("Solid");
    case WidgetBackground::dynamic:
        return QStringLiteral("Animated Artwork");
    case WidgetBackground::glass:
        return QStringLiteral("Liquid Glass");
    case WidgetBackground::dynamicGlass:
        return QStringLiteral("Tinted Glass");
    }
    return {};
}

// Draws from back to front: desktop, ellipse, panel, player details, rim. The translucent panels
// depend on that order. The outer save and restore give the caller its painter back unchanged.
void paint(QPainter& p, const QSizeF& size, WidgetBackground style)
{
    const double w = size.width();
    const double h = size.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(QRectF(0, 0, w, h));

    QLinearGradient desktop(QPointF(0, 0), QPointF(w, h));
    desktop.setColorAt(0, QColor::fromRgbF(0.77f, 0.83f, 1.0f));
    desktop.setColorAt(1, QColor::fromRgbF(0.37f, 0.40f, 0.88f));
    p.fillRect(QRectF(0, 0, w, h), desktop);

    // The inner save keeps the shift and the tilt to the ellipse alone. Its rectangle is centred
    // on the origin, so it turns about its own middle, 20 degrees anticlockwise.
    p.save();
    p.translate(w / 2 + 18, h / 2 + 30);
    p.rotate(-20);
    p.setPen(Qt::NoPen);
    p.setBrush(white(0.28));
    p.drawEllipse(QRectF(-90, -26, 180, 52));
    p.restore();

    // The miniature player, centred: 84 % of the width, 63 points high.
    const QRectF panel(w / 2 - 0.42 * w, h / 2 - 31.5, 0.84 * w, 63);
    drawPanel(p, panel, style);

    // Left column 30 wide, right column 38 wide, 10 apart, centred in the
    // panel's padded content.
    const double columnsWidth = 30 + 10 + 38;
    // The columns are 78 wide together. In a preview 120 wide the centre is 60, so the left column
    // starts at 21 and the right one at 61, ending at 99.
    const double left = panel.center().x() - columnsWidth / 2;
    // The sum is 52, so drawing starts 26 above the centre. The steps of y below add up to the
    // same figure, so a changed size or gap has to be changed in both places.
    const double leftColumnHeight = 30 + 3 + 2 + 3 + 1 + 3 + 1 + 3 + 6;
    double y = panel.center().y() - leftColumnHeight / 2;
    QLinearGradient art(QPointF(left, y), QPointF(left + 30, y + 30));
    art.setColorAt(0, systemOrange);
    art.setColorAt(0.5, systemPink);
    art.setColorAt(1, systemPurple);
    QPainterPath artwork;
    artwork.addRoundedRect(QRectF(left, y, 30, 30), 3, 3);
    p.fillPath(artwork, art);
    y += 33;
    capsule(p, left + 5, y, 20, 2, white(0.9));
    y += 5;
    capsule(p, left + 7.5, y, 15, 1, white(0.45));
    y += 4;
    capsule(p, left, y, 30, 1, white(0.35));
    y += 4;
    // The symbols start at 3.5, 12.5 and 21.5 and are 5 wide, which leaves 3.5 free on each side
    // of the 30-wide column.
    for (int i = 0; i < 3; ++i) {
        static const char* symbols[] = {"backward.fill", "pause.fill", "forward.fill"};
        SymbolImage::paint(p, QString::fromLatin1(symbols[i]), QRectF(left + 3.5 + i * 9, y, 5, 5), Qt::white);
    }

    const double right = left + 40;
    // The sum is 43. The bracketed part is the pair of bright lines with 2 of padding above and
    // below, which is why the steps around that pair add 2 to the usual gap.
    const double rightColumnHeight = 3 + 4 + 3 + 4 + (2 + 4 + 3 + 4 + 2) + 4 + 3 + 4 + 3;
    y = panel.center().y() - rightColumnHeight / 2;
    capsule(p, right, y, 32, 3, white(0.35));
    y += 7;
    capsule(p, right, y, 22, 3, white(0.35));
    y += 7 + 2;
    capsule(p, right, y, 38, 4, Qt::white);
    y += 7;
    capsule(p, right, y, 29, 4, Qt::white);
    y += 4 + 2 + 4;
    capsule(p, right, y, 33, 3, white(0.35));
    y += 7;
    capsule(p, right, y, 24, 3, white(0.2));

    // The inset of 0.35 is half the pen width, so the outer edge of the stroke meets the edge of
    // the panel. The corner radius shrinks by the same amount, from 9 to 8.65.
    QPainterPath rim;
    rim.addRoundedRect(panel.adjusted(0.35, 0.35, -0.35, -0.35), 8.65, 8.65);
    p.setPen(QPen(white(style == WidgetBackground::glass ? 0.65 : 0.2), 0.7));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rim);
    p.restore();
}

} // namespace SettingsBackgroundIllustration

// One preview tile with its title; drawn at 0.65 opacity while pressed.
class SettingsBackgroundChoices::Tile : public QAbstractButton {
public:
    Tile(WidgetBackground style, QWidget* parent) : QAbstractButton(parent), m_style(style)
    {
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(SettingsBackgroundIllustration::title(style));
        setText(SettingsBackgroundIllustration::title(style));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(previewHeight + 6 + titleHeight());
        setMinimumWidth(0);
    }

    WidgetBackground style() const { return m_style; }
    QSize sizeHint() const override { return {120, previewHeight + 6 + titleHeight()}; }
    // A minimum width of zero lets the grid squeeze the tiles in a narrow window; titles that no
    // longer fit are elided when painted.
    QSize minimumSizeHint() const override { return {0, previewHeight + 6 + titleHeight()}; }

protected:
    // Stops a click from toggling the tile. Without this, clicking the selected tile would unmark
    // it, and clicking another would leave two marked until the owner answered.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown()) {
            p.setOpacity(0.65);
        }
        const SettingsLook& look = SettingsLook::of(this);
        const QRectF preview(0, 0, width(), previewHeight);
        QPainterPath clip;
        clip.addRoundedRect(preview, 9, 9);
        p.save();
        p.setClipPath(clip);
        SettingsBackgroundIllustration::paint(p, preview.size(), m_style);
        p.restore();
        // The 2-wide pen is centred 1 inside the edge, so the whole ring lies within the preview.
        // Its radius drops from 9 to 8 to match.
        if (isChecked()) {
            QPainterPath ring;
            ring.addRoundedRect(preview.adjusted(1, 1, -1, -1), 8, 8);
            p.setPen(QPen(SettingsAppearance::accent(), 2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(ring);
        }
        const QFont titleFont = SettingsAppearance::font(11, isChecked() ? QFont::DemiBold : QFont::Normal);
        p.setFont(titleFont);
        p.setPen(look.color(isChecked() ? SettingsAppearance::text() : SettingsAppearance::secondary()));
        const QFontMetricsF metrics(titleFont);
        p.drawText(QRectF(0, previewHeight + 6, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                   metrics.elidedText(text(), Qt::ElideRight, width()));
        if (hasFocus()) {
            p.setPen(QPen(SettingsAppearance::withOpacity(SettingsAppearance::accent(), 0.5), 2));
            p.drawRoundedRect(preview.adjusted(-1, -1, 1, 1), 10, 10);
        }
    }

private:
    // Measured with the heavier font whether or not the tile is selected, so the tile keeps its
    // height when the selection moves.
    static int titleHeight() { return QFontMetrics(SettingsAppearance::font(11, QFont::DemiBold)).height(); }

    WidgetBackground m_style;
};

// Every tile sits in row 0 with the same stretch, which shares the width evenly. The closing call
// marks the tile of the initial selection.
SettingsBackgroundChoices::SettingsBackgroundChoices(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 6, 0, 6);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    int column = 0;
    for (const WidgetBackground style : allCases<WidgetBackground>()) {
        auto* tile = new Tile(style, this);
        grid->addWidget(tile, 0, column);
        grid->setColumnStretch(column, 1);
        ++column;
        connect(tile, &QAbstractButton::clicked, this, [this, style] { emit chosen(style); });
        m_tiles.append(tile);
    }
    showSelection(m_selection);
}

// Setting the checked state emits no clicked signal, so the owner can call this from its handler
// for chosen() without starting a loop.
void SettingsBackgroundChoices::showSelection(WidgetBackground style)
{
    m_selection = style;
    for (Tile* tile : m_tiles) {
        tile->setChecked(tile->style() == style);
    }
}

// Returns the base type because Tile is defined only in this source file. The result is null if no
// tile has the style.
QAbstractButton* SettingsBackgroundChoices::tile(WidgetBackground style) const
{
    for (Tile* tile : m_tiles) {
        if (tile->style() == style) {
            return tile;
        }
    }
    return nullptr;
}

} // namespace vt
