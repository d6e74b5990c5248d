/*
 * Describes the settings pages and searches them. The switches supply each page's texts, partly
 * from PlatformWording, and availablePages() fixes which pages exist for the search and in what
 * order. matching() folds title and keywords and the query's tokens in the same way, then compares
 * them as substrings.
 */
#include "SettingsPage.h"

#include "core/PlatformWording.h"

#include <QStringList>

namespace vt::SettingsPages {

namespace {

// Decomposed, without combining marks, case-folded.
QString folded(const QString& text)
{
    // Decomposing comes first because a precomposed letter has no separate mark to drop: "É"
    // becomes "E" plus an accent, the accent is skipped, and case folding leaves "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    // Walks UTF-16 units, so the two halves of a surrogate pair are not classed as marks and are
    // copied as they are.
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing
            || category == QChar::Mark_SpacingCombining) {
            continue;
        }
        out.append(c);
    }
    return out.toCaseFolded();
}

// Runs of whitespace, also at either end, produce no empty tokens: "  lyrics   size " gives
// "lyrics" and "size".
QStringList tokens(QStringView query)
{
    QStringList out;
    QString current;
    for (const QChar c : query) {
        if (c.isSpace()) {
            if (!current.isEmpty()) {
                out.append(current);
                current.clear();
            }
            continue;
        }
        current.append(c);
    }
    // The last token has no whitespace after it to close it, so it is added here.
    if (!current.isEmpty()) {
        out.append(current);
    }
    return out;
}

} // namespace

// SettingsPageHost builds the scroll area's object name from this value, so changing the enum's
// text changes that name too.
QString id(SettingsPage page)
{
    return rawValue(page);
}

QString title(SettingsPage page)
{
    switch (page) {
    case SettingsPage::general:
        return QStringLiteral("General");
    case SettingsPage::player:
        return QStringLiteral("Appearance");
    case SettingsPage::integrations:
        return QStringLiteral("Integrations");
    case SettingsPage::shortcuts:
        return QStringLiteral("Shortcuts");
    case SettingsPage::about:
        return QStringLiteral("About");
    }
    // Reached only by a value outside the enum; the switches have no default, which lets a
    // compiler warn when a new page is not handled.
    return {};
}

QString keywords(SettingsPage page)
{
    switch (page) {
    case SettingsPage::general:
        return PlatformWording::generalKeywords();
    case SettingsPage::player:
        // The space before the closing quote of the first piece keeps "controls" and "lyrics"
        // separate words once the literals are joined.
        return QStringLiteral("layout compact full glass background saturation tint pinned fullscreen controls "
                              "lyrics animation word line text size timing artwork cover image source");
    case SettingsPage::integrations:
        return QStringLiteral("spotify spotifast browser kaset connection");
    case SettingsPage::shortcuts:
        return QStringLiteral("keyboard hotkey key binding");
    case SettingsPage::about:
        return QStringLiteral("info version credits sources api spicy lrclib backend features support privacy");
    }
    return {};
}

QString symbol(SettingsPage page)
{
    switch (page) {
    case SettingsPage::general:
        return QStringLiteral("gearshape");
    case SettingsPage::player:
        return QStringLiteral("paintpalette");
    case SettingsPage::integrations:
        return QStringLiteral("point.3.connected.trianglepath.dotted");
    case SettingsPage::shortcuts:
        return PlatformWording::shortcutsSymbol();
    case SettingsPage::about:
        return QStringLiteral("info");
    }
    return {};
}

QString subtitle(SettingsPage page)
{
    switch (page) {
    case SettingsPage::general:
        return PlatformWording::generalSubtitle();
    case SettingsPage::player:
        return QStringLiteral("Your floating player, your way.");
    case SettingsPage::integrations:
        return QStringLiteral("Connect your music. Keep control locally.");
    case SettingsPage::shortcuts:
        return QStringLiteral("Less clicking. More listening.");
    case SettingsPage::about:
        return {};
    }
    return {};
}

// A new page must be added here as well as to the enum, its text table and the switches, or the
// search will not find it.
QList<SettingsPage> availablePages()
{
    return {SettingsPage::general, SettingsPage::player, SettingsPage::integrations, SettingsPage::shortcuts,
            SettingsPage::about};
}

// `token` is not split, so a phrase with a space must occur in `text` with that same space.
bool searchContains(const QString& text, const QString& token)
{
    return folded(text).contains(folded(token));
}

QList<SettingsPage> matching(QStringView query)
{
    const QStringList queryTokens = tokens(query);
    QList<SettingsPage> out;
    for (const SettingsPage page : availablePages()) {
        // Only title and keywords are searched, not the id or the subtitle. Tokens hold no
        // whitespace, so none can match across the space between the two.
        const QString text = folded(title(page) + u' ' + keywords(page));
        bool kept = true;
        // Each token must occur, in any order and also inside a word: "tint lyr" keeps the player
        // page. With no tokens the loop does not run and the page stays; a token made only of
        // combining marks folds to an empty string, which matches everything.
        for (const QString& token : queryTokens) {
            if (!text.contains(folded(token))) {
                kept = false;
                break;
            }
        }
        if (kept) {
            out.append(page);
        }
    }
    return out;
}

} // namespace vt::SettingsPages
