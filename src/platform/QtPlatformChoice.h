#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vt {

// The Qt platform the application starts on, chosen from the session before
// the application object exists. A Wayland session that also offers an X
// display runs the windows through XWayland: a native Wayland client can
// neither keep itself above other windows nor choose its own place. What the
// user asked for (QT_QPA_PLATFORM, -platform) always stands.
class QtPlatformChoice {
public:
    enum class Reason {
        // The command line names a platform.
        argument,
        // QT_QPA_PLATFORM names one.
        environment,
        // A Wayland session with an X display: XWayland.
        xwayland,
        // A Wayland session without an X display: native Wayland only.
        waylandOnly,
        // An X11 session, or nothing to go on: Qt's own choice.
        qtDefault,
    };

    // `arguments` are the program's, its name first.
    static QtPlatformChoice choose(const QProcessEnvironment& environment, const QStringList& arguments);

    // The platform to set in QT_QPA_PLATFORM; empty leaves Qt's own choice.
    QString platform() const { return m_platform; }
    Reason reason() const { return m_reason; }
    // The line the log gives: the platform taken and why.
    QString description() const;

    // Says in the log which platform is taken and why, and sets
    // QT_QPA_PLATFORM to the chosen one, when one was chosen.
    void apply() const;
    // Once the application object has loaded its platform: takes the chosen
    // platform out of the environment again, so that the players and
    // programs the application starts pick their own.
    void release() const;

private:
    QtPlatformChoice(QString platform, Reason reason, QString named = {});

    QString m_platform;
    Reason m_reason;
    // The platform the user named.
    QString m_named;
};

} // namespace vt
