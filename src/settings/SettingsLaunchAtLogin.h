#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace vt {

// The launch-at-login state behind the General page's switch. The
// application's login item stands behind it (an XDG autostart entry); the
// page only reads the state, asks for a change and opens the place where the
// system keeps login items.
class SettingsLaunchAtLogin : public QObject {
    Q_OBJECT
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    using QObject::QObject;

    virtual Status status() const = 0;
    // A change is in progress.
    virtual bool changing() const = 0;
    // The last failure's sentence, shown verbatim.
    virtual std::optional<QString> error() const = 0;

    // Starts a change and returns at once; a request while one runs is
    // ignored. Failures end up in error().
    virtual void setEnabled(bool on) = 0;
    // Reads the status again; registers nothing.
    virtual void refreshStatus() = 0;
    // Opens the folder or pane where the user approves login items.
    virtual void openLoginItems() = 0;

signals:
    // Any of status, changing or error changed.
    void changed();
};

} // namespace vt
