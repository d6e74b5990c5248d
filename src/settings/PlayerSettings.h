#pragma once

#include "SettingsPage.h"
#include "SettingsServices.h"
#include "SettingsWindow.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>

class QLabel;
class QScrollArea;

namespace vt {

class SettingsSearchField;

// A page's row in the sidebar: its icon tile and title, filled with the
// accent while it is the page shown.
class SettingsNavigationRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsNavigationRow(SettingsPage page, QWidget* parent = nullptr);

    SettingsPage page() const { return m_page; }
    bool isSelected() const { return isChecked(); }

    QSize sizeHint() const override { return {200, 38}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsPage m_page;
};

// The settings window (the root of its pages): the sidebar with the search field above the rows of
// the pages, and the detail pane that scrolls the selected page, headed by
// its introduction card (About has its own header instead). A search only
// filters the rows; the page shown stays until a row is chosen.
class PlayerSettings : public SettingsWindow {
    Q_OBJECT
public:
    explicit PlayerSettings(const SettingsServices& services, Accessibility* accessibility = nullptr,
                            QWidget* parent = nullptr);

    // Shows `page` in the detail pane, scrolled to its top, and marks its row.
    void showPage(SettingsPage page);
    // As a new settings view: an empty search and `page` from its top.
    void startOver(SettingsPage page = SettingsPage::general);
    SettingsPage page() const { return m_page; }
    QWidget* pageWidget() const { return m_pageWidget; }
    QScrollArea* scrollArea() const { return m_scroll; }
    SettingsSearchField* searchField() const { return m_search; }

    // The rows the search leaves, in sidebar order.
    const QList<SettingsPage>& results() const { return m_results; }
    SettingsNavigationRow* row(SettingsPage page) const;
    QLabel* noMatchesLabel() const { return m_noMatches; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void search(const QString& query);
    QWidget* pageContent(SettingsPage page);

    SettingsServices m_services;
    SettingsSearchField* m_search;
    QList<SettingsNavigationRow*> m_rows;
    QList<SettingsPage> m_results;
    QLabel* m_noMatches;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_pageWidget;
    SettingsPage m_page = SettingsPage::general;
};

} // namespace vt
