/*
 * Fills the settings window: a search field in the sidebar and one page at a time in the detail
 * pane. showPage() discards the current page and builds the requested one inside a new scroll
 * area, so nothing held only in a page's widgets survives a switch. All pages are built from the
 * host's own copy of the services.
 */
#include "SettingsPageHost.h"

#include "FloatingPlayerSettings.h"
#include "GeneralSettings.h"
#include "LiquidGlassSetting.h"
#include "SettingsSearchField.h"

#include <QScrollArea>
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
    // In a 900-point pane the margins leave 836; the content stops at 704 and the trailing stretch
    // takes the other 132, which keeps the column at the left.
    layout->setContentsMargins(32, 54, 32, 32);
    layout->setSpacing(0);
    content->setMaximumWidth(704);
    layout->addWidget(content, 1, Qt::AlignTop);
    layout->addStretch(0);
    return outer;
}

} // namespace

SettingsPageHost::SettingsPageHost(const SettingsServices& services, Accessibility* accessibility, QWidget* parent)
    : SettingsWindow(services.liquidGlass ? *services.liquidGlass : LiquidGlassSetting::application(), accessibility,
                     parent),
      m_services(services), m_search(new SettingsSearchField)
{
    // The base class was given the same fallback, so the window and its pages work on one
    // LiquidGlassSetting.
    if (!m_services.liquidGlass) {
        m_services.liquidGlass = &LiquidGlassSetting::application();
    }
    sidebarLayout()->addWidget(m_search);
    sidebarLayout()->addStretch(1);
    auto* detailLayout = new QVBoxLayout(detail());
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    // Has to come last, since showPage() adds to the layout that was just set on detail().
    showPage(SettingsPage::general);
}

// showPage() does not consult this; any other page gets an empty widget there.
bool SettingsPageHost::canShow(SettingsPage page)
{
    return page == SettingsPage::general || page == SettingsPage::player;
}

// Deleting the scroll area destroys the page inside it at once, so pointers to its widgets are
// invalid afterwards. Asking for the page already shown rebuilds it too.
void SettingsPageHost::showPage(SettingsPage page)
{
    m_page = page;
    // A new scroll area each time: every page opens at its top.
    delete m_scroll;
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setObjectName(QStringLiteral("settings-detail-") + SettingsPages::id(page));

    QWidget* content = nullptr;
    if (page == SettingsPage::general) {
        content = new GeneralSettings(m_services);
    } else if (page == SettingsPage::player) {
        content = new FloatingPlayerSettings(m_services);
    } else {
        content = new QWidget;
    }
    m_pageWidget = content;
    QWidget* holder = column(content);
    m_scroll->setWidget(holder);
    // Must follow setWidget(), because QScrollArea turns background filling on for the widget it
    // receives.
    holder->setAutoFillBackground(false);
    detail()->layout()->addWidget(m_scroll);
}

} // namespace vt
