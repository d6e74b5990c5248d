#pragma once

#include "platform/LoginItemService.h"

#include <QString>

namespace vt {

class UrlOpener;

// The login item as an XDG autostart entry:
// $XDG_CONFIG_HOME/autostart/app.versetide.Versetide.desktop, starting an
// installed program as its desktop entry does and any other by its absolute
// path. It is on while that file exists, whatever it starts; marked Hidden
// (a desktop's own switch for turning it off), it waits for the user's
// approval.
class XdgAutostartLoginItem final : public LoginItemService {
public:
    static constexpr const char* fileName = "app.versetide.Versetide.desktop";

    // The executable is the running one unless a test names another; an
    // empty or relative path, or one that is not an executable file, means
    // the application cannot be found.
    explicit XdgAutostartLoginItem(UrlOpener& opener);
    XdgAutostartLoginItem(QString executable, UrlOpener& opener);

    LoginItemStatus status() const override;
    void registerItem() override;
    QCoro::Task<void> unregisterItem() override;
    bool openFolder() override;

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when that is unset
    // or not absolute.
    static QString folder();
    QString filePath() const;
    // The entry written for an executable: an installed one by its name
    // alone, as its desktop entry has it, where the search path finds it;
    // else its path alone on the Exec line, or handed to sh as $0 where the
    // path holds a "%".
    static QByteArray desktopEntry(const QString& executable);
    // One argument of an Exec line, quoted and escaped by the Desktop Entry
    // rules (field codes, quoting, then the string escapes).
    static QString execArgument(const QString& argument);

private:
    bool executableFound() const;

    QString m_executable;
    UrlOpener& m_opener;
};

} // namespace vt
