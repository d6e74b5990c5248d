/*
 * Builds the settings window: a sidebar of searchable page rows beside a pane that holds one page
 * at a time. A click on a row, the constructor and startOver() lead to showPage(), which marks the
 * row, discards the old scroll area and has pageContent() build the page afresh. Typing in the
 * search field runs search(), which changes the visible rows and the stored results but not the
 * page. The services are copied into the window, and the page views are built from that copy.
 */
#include "PlayerSettings.h"

#include "AboutSettings.h"
#include "ArtworkSettings.h"
#include "FloatingPlayerSettings.h"
#include "GeneralSettings.h"
#include "IntegrationSettings.h"
#include "LiquidGlassSetting.h"
#include "LyricsSettings.h"
#include "SettingsAppearance.h"
#include "SettingsCard.h"
#include "SettingsHost.h"
#include "SettingsLook.h"
#include "SettingsSearchField.h"
#include "SettingsSidebarIcon.h"
#include "SettingsText.h"
#include "ShortcutSettings.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vt {

namespace {

// The page column: at most 704 points wide at the left of the pane, 32 points
// from its sides, 54 from the top.
QWidget* column(QWidget* content)
{
    auto* outer = new QWidget;
    outer->setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(outer);
    layout->setContentsMargins(32, 54, 32, 32);
    layout->setSpacing(0);
    content->setMaximumWidth(704);
    // Only the content has a stretch factor, so it takes width first and the spacer gets what is
    // left beyond the maximum. In a pane 900 wide, 836 remain between the margins: 704 go to the
    // content and 132 to the spacer.
    layout->addWidget(content, 1, Qt::AlignTop);
    layout->addStretch(0);
    return outer;
}

// Serves both the sidebar list and the page. The held widget is resized with the viewport, so its
// width follows the pane and the horizontal bar can stay off. The area and its viewport can each
// paint a background, so both are switched off.
QScrollArea* scroller()
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// The card that opens every page but About: icon, title and subtitle.
QWidget* introduction(SettingsPage page)
{
    auto* card = new SettingsCard;
    card->setObjectName(QStringLiteral("settings-introduction"));
    card->contentLayout()->setSpacing(12);
    card->contentLayout()->addWidget(new SettingsSidebarIcon(page, 52), 0, Qt::AlignHCenter);
    QLabel* title = SettingsText::label(SettingsPages::title(page), 24, QFont::Bold);
    // A widget hands out its font read-only, so the spacing is set on a copy and takes effect once
    // that copy is set back.
    QFont font = title->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    title->setFont(font);
    card->contentLayout()->addWidget(title, 0, Qt::AlignHCenter);
    QLabel* subtitle = SettingsText::label(SettingsPages::subtitle(page), 13, QFont::Normal, true);
    SettingsText::makeSecondary(subtitle);
    subtitle->setAlignment(Qt::AlignHCenter);
    // One line where it fits, wrapped within 440 points where it does not.
    subtitle->setMinimumWidth(std::min(440, QFontMetrics(subtitle->font()).horizontalAdvance(subtitle->text()) + 4));
    // A subtitle measuring 300 gets a minimum of 304 and keeps to one line; one measuring 600 has
    // both limits at 440 and wraps.
    subtitle->setMaximumWidth(440);
    card->contentLayout()->addWidget(subtitle, 0, Qt::AlignHCenter);
    return card;
}

} // namespace

// Checkable but not exclusive: a click on the row already shown unchecks it, and showPage(), run
// from the clicked signal, checks it again. The Tab key gives a row the focus, a click does not.
SettingsNavigationRow::SettingsNavigationRow(SettingsPage page, QWidget* parent) : QAbstractButton(parent), m_page(page)
{
    setCheckable(true);
    setAutoExclusive(false);
    setText(SettingsPages::title(page));
    setAccessibleName(SettingsPages::title(page));
    setObjectName(QStringLiteral("settings-") + SettingsPages::id(page));
    setMinimumHeight(38);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsNavigationRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the accent fill, the icon and the title all fade together.
    if (isDown()) {
        painter.setOpacity(0.65);
    }
    const SettingsLook& look = SettingsLook::of(this);
    const bool selected = isChecked();
    if (selected) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, SettingsAppearance::accent());
    }
    const double icon = 22;
    // In a row 38 high the 22-point icon starts 8 from the top. The title then starts at 10 + 22 +
    // 10 = 42, and its box ends 10 short of the right edge.
    SettingsSidebarIcon::paintTile(painter, QRectF(10, (height() - icon) / 2, icon, icon), m_page);
    painter.setFont(SettingsAppearance::font(13, selected ? QFont::DemiBold : QFont::Normal));
    painter.setPen(selected ? QColor(Qt::white) : look.color(SettingsAppearance::text()));
    painter.drawText(QRectF(10 + icon + 10, 0, width() - icon - 30, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

PlayerSettings::PlayerSettings(const SettingsServices& services, Accessibility* accessibility, QWidget* parent)
    : SettingsWindow(services.liquidGlass ? *services.liquidGlass : LiquidGlassSetting::application(), accessibility,
                     parent),
      m_services(services), m_search(new SettingsSearchField), m_results(SettingsPages::availablePages())
{
    // The base class has already received the application's setting in this case. Storing it in
    // the copy gives the pages the same object instead of a null pointer.
    if (!m_services.liquidGlass) {
        m_services.liquidGlass = &LiquidGlassSetting::application();
    }
    m_search->setFixedHeight(28);
    sidebarLayout()->addWidget(m_search);

    auto* list = scroller();
    auto* rows = new QWidget;
    rows->setAutoFillBackground(false);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(4);
    for (SettingsPage page : SettingsPages::availablePages()) {
        auto* row = new SettingsNavigationRow(page);
        connect(row, &QAbstractButton::clicked, this, [this, page] { showPage(page); });
        m_rows.append(row);
        rowsLayout->addWidget(row);
    }
    m_noMatches = SettingsText::label(QStringLiteral("No matching settings"), 12);
    SettingsText::makeSecondary(m_noMatches);
    m_noMatches->setAlignment(Qt::AlignHCenter);
    m_noMatches->setContentsMargins(0, 16, 0, 0);
    m_noMatches->hide();
    rowsLayout->addWidget(m_noMatches);
    rowsLayout->addStretch(1);
    list->setWidget(rows);
    // setWidget() fills the widget's background; the sidebar shows through.
    rows->setAutoFillBackground(false);
    sidebarLayout()->addWidget(list, 1);
    connect(m_search, &QLineEdit::textChanged, this, &PlayerSettings::search);

    auto* detailLayout = new QVBoxLayout(detail());
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    // Comes last because showPage() needs the rows to mark and the detail pane's layout to hold
    // the scroll area.
    showPage(SettingsPage::general);
}

// Null when the sidebar has no row for the page, so callers check the result.
SettingsNavigationRow* PlayerSettings::row(SettingsPage page) const
{
    for (SettingsNavigationRow* row : m_rows) {
        if (row->page() == page) {
            return row;
        }
    }
    return nullptr;
}

// Rows are hidden, not removed, so they keep their order and their checked state and return when
// the query changes. The row of the page shown may be hidden too.
void PlayerSettings::search(const QString& query)
{
    m_results = SettingsPages::matching(query);
    for (SettingsNavigationRow* row : std::as_const(m_rows)) {
        row->setVisible(m_results.contains(row->page()));
    }
    m_noMatches->setVisible(m_results.isEmpty());
}

void PlayerSettings::startOver(SettingsPage page)
{
    // Clearing emits textChanged if there was text, and search() then updates the rows. With an
    // empty field nothing is emitted and the rows stay as they are.
    m_search->clear();
    showPage(page);
}

// A spontaneous show comes from the window system, for example when a minimised window is
// restored, and does not trigger the refresh. The model is optional and is tested first.
void PlayerSettings::showEvent(QShowEvent* event)
{
    SettingsWindow::showEvent(event);
    // The About page's key state may have changed while the window was away.
    if (!event->spontaneous() && m_services.model) {
        m_services.model->refreshSpicyKeyStatus();
    }
}

// The order in the layout matters to showPage(): the introduction is item 0 and the page's view
// item 1, except on About, where the view is item 0.
QWidget* PlayerSettings::pageContent(SettingsPage page)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(26);
    if (page != SettingsPage::about) {
        layout->addWidget(introduction(page));
    }
    switch (page) {
    case SettingsPage::general:
        layout->addWidget(new GeneralSettings(m_services));
        break;
    // Three views share this page. The first one is item 1 and so becomes pageWidget(); the lyrics
    // and artwork views follow under their headings.
    case SettingsPage::player:
        layout->addWidget(new FloatingPlayerSettings(m_services));
        layout->addWidget(
            new SettingsSectionHeading(QStringLiteral("Lyrics"), QStringLiteral("Timing, animation and text size")));
        layout->addWidget(new LyricsSettings(m_services));
        layout->addWidget(new SettingsSectionHeading(QStringLiteral("Artwork"),
                                                     QStringLiteral("Cover sources and artwork recovery")));
        layout->addWidget(new ArtworkSettings(m_services));
        break;
    case SettingsPage::integrations:
        layout->addWidget(new IntegrationSettings(m_services));
        break;
    case SettingsPage::shortcuts:
        // Without a shortcuts service the page holds its introduction alone, and showPage() then
        // finds no item 1.
        if (m_services.shortcuts) {
            layout->addWidget(new ShortcutSettings(*m_services.shortcuts));
        }
        break;
    case SettingsPage::about:
        layout->addWidget(new AboutSettings(m_services));
        break;
    }
    return content;
}

// Choosing the page already shown rebuilds it as well. Deleting the old scroll area takes its page
// widgets along, which also resets the guarded m_pageWidget to null. On the first call m_scroll is
// null and the delete does nothing.
void PlayerSettings::showPage(SettingsPage page)
{
    m_page = page;
    for (SettingsNavigationRow* row : std::as_const(m_rows)) {
        row->setChecked(row->page() == page);
    }
    // A new scroll area each time: every page opens at its top.
    delete m_scroll;
    m_scroll = scroller();
    m_scroll->setObjectName(QStringLiteral("settings-detail-") + SettingsPages::id(page));
    // The content is ready before the lookup below, because itemAt() gives null for an index past
    // the end and the whole content then stands in as the page's view.
    QWidget* content = pageContent(page);
    // The page's own view, below its introduction.
    m_pageWidget = content->layout()->itemAt(page == SettingsPage::about ? 0 : 1)
        ? content->layout()->itemAt(page == SettingsPage::about ? 0 : 1)->widget()
        : content;
    QWidget* holder = column(content);
    m_scroll->setWidget(holder);
    holder->setAutoFillBackground(false);
    detail()->layout()->addWidget(m_scroll);
    // At once, not on the layout's next turn: the page is there as soon as
    // it is chosen.
    m_scroll->show();
}

} // namespace vt
