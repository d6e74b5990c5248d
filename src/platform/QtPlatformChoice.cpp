/*
 * Decides which Qt platform plugin to start on and carries the decision out through
 * QT_QPA_PLATFORM. choose() goes from the most explicit wish to the least: command line,
 * environment variable, then the kind of session. Only the two Wayland outcomes fill m_platform;
 * for the others apply() just logs and release() does nothing. apply() has to run before the
 * QGuiApplication is constructed, since Qt reads the variable then, and release() after it.
 */
#include "QtPlatformChoice.h"

#include "core/Logging.h"

#include <QtGlobal>

#include <utility>

namespace vt {

namespace {

// Qt reads "-platform name" and "--platform name".
QString platformArgument(const QStringList& arguments)
{
    // Starts past the program name and stops one short of the end, so a trailing "-platform"
    // without a name counts as absent. The first pair found is used.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("-platform") || arguments[i] == QLatin1String("--platform")) {
            return arguments[i + 1];
        }
    }
    return {};
}

} // namespace

QtPlatformChoice::QtPlatformChoice(QString platform, Reason reason, QString named)
    : m_platform(std::move(platform)), m_reason(reason), m_named(std::move(named))
{
}

QtPlatformChoice QtPlatformChoice::choose(const QProcessEnvironment& environment, const QStringList& arguments)
{
    // The platform stays empty here because Qt will read the argument itself; the name is kept for
    // description() alone.
    if (const QString named = platformArgument(arguments); !named.isEmpty()) {
        return {{}, Reason::argument, named};
    }
    if (const QString named = environment.value(QStringLiteral("QT_QPA_PLATFORM")); !named.isEmpty()) {
        return {{}, Reason::environment, named};
    }
    // Qt looks at the session type alone; a compositor started by hand often
    // sets only WAYLAND_DISPLAY.
    const bool wayland =
        environment.value(QStringLiteral("XDG_SESSION_TYPE")).compare(QLatin1String("wayland"), Qt::CaseInsensitive)
            == 0
        || !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    if (!wayland) {
        return {{}, Reason::qtDefault};
    }
    // A Wayland session that also sets DISPLAY, say ":0", is sent to xcb; without it the native
    // plugin is the only one left.
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty()) {
        return {QStringLiteral("xcb"), Reason::xwayland};
    }
    return {QStringLiteral("wayland"), Reason::waylandOnly};
}

QString QtPlatformChoice::description() const
{
    switch (m_reason) {
    case Reason::argument:
        return u"platform \"" % m_named % u"\", as the command line's -platform names";
    case Reason::environment:
        return u"platform \"" % m_named % u"\", as QT_QPA_PLATFORM names";
    case Reason::xwayland:
        return QStringLiteral("platform \"xcb\" through XWayland: the Wayland session has an X display, and only "
                              "an X11 window can keep itself above others and choose its own place");
    case Reason::waylandOnly:
        return QStringLiteral("platform \"wayland\": the Wayland session has no X display; the player cannot keep "
                              "itself above other windows nor choose its own place");
    case Reason::qtDefault:
        // Leaves the switch for the shared return below, which also gives the function a value
        // after it.
        break;
    }
    return QStringLiteral("Qt's own platform: the session is not a Wayland session");
}

void QtPlatformChoice::apply() const
{
    qCInfo(vtPlatform).noquote() << "starting on" << description();
    if (!m_platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", m_platform.toLatin1());
    }
}

void QtPlatformChoice::release() const
{
    // A platform is chosen only when the variable was unset or empty, so removing it loses no user
    // setting. Left in place, it would be inherited by programs started from here.
    if (!m_platform.isEmpty()) {
        qunsetenv("QT_QPA_PLATFORM");
    }
}

} // namespace vt
