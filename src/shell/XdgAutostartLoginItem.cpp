#include "XdgAutostartLoginItem.h"

#include "ApplicationIdentity.h"

#include "core/UserError.h"
#include "platform/UrlOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <optional>

namespace vt {

namespace {

// True when the entry's own group sets Hidden=true.
bool isHidden(const QByteArray& contents)
{
    bool inEntry = false;
    for (const QByteArray& raw : contents.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inEntry && equals > 0 && line.left(equals).trimmed() == "Hidden") {
            return line.mid(equals + 1).trimmed() == "true";
        }
    }
    return false;
}

// The name an installed program goes by on its desktop entry's Exec line:
// only where the executable sits beside its installed desktop entry and the
// search path finds that very file under its name.
std::optional<QString> installedName(const QString& executable)
{
    const QFileInfo program(executable);
    const QString entry = program.absolutePath() + QStringLiteral("/" VT_DATA_FROM_BINDIR "/applications/")
        + QLatin1StringView(ApplicationIdentity::desktopFileName) + QStringLiteral(".desktop");
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    if (!QFileInfo(entry).isFile() || !plain.match(program.fileName()).hasMatch()) {
        return std::nullopt;
    }
    const QString found = QStandardPaths::findExecutable(program.fileName());
    if (found.isEmpty() || QFileInfo(found).canonicalFilePath() != program.canonicalFilePath()) {
        return std::nullopt;
    }
    return program.fileName();
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(UrlOpener& opener)
    : XdgAutostartLoginItem(QCoreApplication::applicationFilePath(), opener)
{
}

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executable, UrlOpener& opener)
    : m_executable(std::move(executable)), m_opener(opener)
{
}

QString XdgAutostartLoginItem::folder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config)) {
        config = QDir::homePath() + QStringLiteral("/.config");
    }
    return QDir::cleanPath(config + QStringLiteral("/autostart"));
}

QString XdgAutostartLoginItem::filePath() const
{
    return folder() + QLatin1Char('/') + QLatin1StringView(fileName);
}

bool XdgAutostartLoginItem::executableFound() const
{
    const QFileInfo info(m_executable);
    return QDir::isAbsolutePath(m_executable) && info.isFile() && info.isExecutable();
}

LoginItemStatus XdgAutostartLoginItem::status() const
{
    if (!executableFound()) {
        return LoginItemStatus::notFound;
    }
    QFile file(filePath());
    if (!QFileInfo(file).isFile()) {
        return LoginItemStatus::notRegistered;
    }
    // The desktop's own switch turned ours off: it is there, but waits for
    // the user to allow it again. An entry that cannot be read is taken as
    // not hidden.
    if (file.open(QIODevice::ReadOnly) && isHidden(file.readAll())) {
        return LoginItemStatus::requiresApproval;
    }
    return LoginItemStatus::enabled;
}

void XdgAutostartLoginItem::registerItem()
{
    if (!executableFound()) {
        throw UserError(QStringLiteral("The application’s executable could not be found."));
    }
    const QString dir = folder();
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir()) {
        throw UserError(QStringLiteral("The folder %1 could not be created.").arg(QDir::toNativeSeparators(dir)));
    }
    const QString path = filePath();
    // A save file writes through a symbolic link to its target; the entry
    // replaces the link instead.
    if (QFileInfo(path).isSymLink()) {
        QFile link(path);
        if (!link.remove()) {
            throw UserError(link.errorString());
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw UserError(file.errorString());
    }
    file.write(desktopEntry(m_executable));
    if (!file.commit()) {
        throw UserError(file.errorString());
    }
}

QCoro::Task<void> XdgAutostartLoginItem::unregisterItem()
{
    QFile file(filePath());
    const QFileInfo info(file);
    if ((info.exists() || info.isSymLink()) && !file.remove()) {
        throw UserError(file.errorString());
    }
    co_return;
}

bool XdgAutostartLoginItem::openFolder()
{
    const QString dir = folder();
    QDir().mkpath(dir);
    return m_opener.open(QUrl::fromLocalFile(dir));
}

QByteArray XdgAutostartLoginItem::desktopEntry(const QString& executable)
{
    // An installed program goes by its name, as its desktop entry starts it.
    // GLib looks the program up before it expands the field codes, so a path
    // written with %% names no file there. A shell is found instead, and is
    // given the path as its $0: a name to start, never code to run.
    const std::optional<QString> installed = installedName(executable);
    const QString command = installed ? *installed
        : executable.contains(u'%')
        ? QStringLiteral("sh -c %1 %2").arg(execArgument(QStringLiteral("exec \"$0\"")), execArgument(executable))
        : execArgument(executable);
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Versetide\n"
                          "Exec=%1\n")
        .arg(command)
        .toUtf8();
}

QString XdgAutostartLoginItem::execArgument(const QString& argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        } else if (c == u'%') {
            quoted += u'%';
        }
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    // The string escapes apply to the whole value, quoting included.
    QString value;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case u'\\':
            value += QStringLiteral("\\\\");
            break;
        case u'\n':
            value += QStringLiteral("\\n");
            break;
        case u'\t':
            value += QStringLiteral("\\t");
            break;
        case u'\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
            break;
        }
    }
    return value;
}

} // namespace vt
