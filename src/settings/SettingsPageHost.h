#pragma once

#include "SettingsPage.h"
#include "SettingsServices.h"
#include "SettingsWindow.h"

#include <QPointer>

class QScrollArea;

namespace vt {

class SettingsSearchField;

// A settings window that shows one page at a time in its detail pane, with
// the search field at the top of its sidebar: enough to open each page
// before the window has its sidebar list.
class SettingsPageHost : public SettingsWindow {
    Q_OBJECT
public:
    explicit SettingsPageHost(const SettingsServices& services, Accessibility* accessibility = nullptr,
                              QWidget* parent = nullptr);

    // Replaces the detail pane with `page`, scrolled to its top. A page this
    // window cannot show yet leaves the pane empty.
    void showPage(SettingsPage page);
    SettingsPage page() const { return m_page; }
    QWidget* pageWidget() const { return m_pageWidget; }
    QScrollArea* scrollArea() const { return m_scroll; }
    SettingsSearchField* searchField() const { return m_search; }

    // The pages this window can show.
    static bool canShow(SettingsPage page);

private:
    SettingsServices m_services;
    SettingsSearchField* m_search;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_pageWidget;
    SettingsPage m_page = SettingsPage::general;
};

} // namespace vt
