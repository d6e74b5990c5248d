#pragma once

#include "core/EnumText.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace vt {

// The five pages of the settings window, in sidebar order.
enum class SettingsPage { general, player, integrations, shortcuts, about };

template <>
struct EnumText<SettingsPage> {
    static constexpr std::array<std::pair<SettingsPage, const char*>, 5> cases{{
        {SettingsPage::general, "general"},
        {SettingsPage::player, "player"},
        {SettingsPage::integrations, "integrations"},
        {SettingsPage::shortcuts, "shortcuts"},
        {SettingsPage::about, "about"},
    }};
};

namespace SettingsPages {

// The raw value; also the page's identity.
QString id(SettingsPage page);
// "Appearance" for `player`; the others are their raw value capitalised.
QString title(SettingsPage page);
QString keywords(SettingsPage page);
// The sidebar symbol of the page.
QString symbol(SettingsPage page);
// The introduction card's subtitle; empty for About, which shows none.
QString subtitle(SettingsPage page);

QList<SettingsPage> availablePages();

// The available pages whose title and keywords contain every whitespace
// separated token of `query`, ignoring case and diacritics; all of them for a
// query without tokens.
QList<SettingsPage> matching(QStringView query);

// Whether `text` contains `token` as the search compares them: case and
// diacritics do not count.
bool searchContains(const QString& text, const QString& token);

} // namespace SettingsPages

} // namespace vt
