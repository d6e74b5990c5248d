#pragma once

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace vt::test {

struct Ran {
    int exitCode = -1;
    // Standard output and error, as the program wrote them.
    QString output;
    bool succeeded() const { return exitCode == 0; }
};

// Runs a program to its end (or kills it at the deadline, a failure).
inline Ran run(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(), int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Ran ran;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(3000);
        ran.output = QStringLiteral("%1 did not finish: %2").arg(program, process.errorString());
        return ran;
    }
    ran.exitCode = process.exitCode();
    ran.output = QString::fromUtf8(process.readAll());
    return ran;
}

// The lines of `output` that start with one of the tags ("E: ", "W: ").
inline QStringList taggedLines(const QString& output, const QStringList& tags)
{
    QStringList out;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        for (const QString& tag : tags) {
            if (line.startsWith(tag)) {
                out.append(line);
            }
        }
    }
    return out;
}

// This build installed by `cmake --install` into a temporary DESTDIR.
class InstalledTree {
public:
    // Installs under `prefix` inside the temporary root; the install's
    // output when it fails, else empty.
    QString install(const QString& prefix = QStringLiteral("/usr"))
    {
        m_prefix = prefix;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DESTDIR"), m_root.path());
        const Ran ran =
            run(QStringLiteral(VT_CMAKE_COMMAND),
                {QStringLiteral("--install"), QStringLiteral(VT_BINARY_DIR), QStringLiteral("--prefix"), prefix},
                environment);
        return ran.succeeded() ? QString() : ran.output;
    }

    QString root() const { return m_root.path(); }
    // A path under the prefix: path("bin/versetide").
    QString path(const QString& relative) const { return m_root.path() + m_prefix + QLatin1Char('/') + relative; }

    // Every file and link under the root, relative to it, sorted.
    QStringList files() const
    {
        QStringList out;
        QDirIterator it(m_root.path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            out.append(QDir(m_root.path()).relativeFilePath(it.next()));
        }
        out.sort();
        return out;
    }

private:
    QTemporaryDir m_root;
    QString m_prefix;
};

inline const QList<int>& iconSizes()
{
    static const QList<int> sizes{16, 22, 24, 32, 48, 64, 128, 256, 512};
    return sizes;
}

// What an install holds under its prefix, sorted.
inline QStringList expectedFiles()
{
    QStringList out{
        QStringLiteral("bin/versetide"),
        QStringLiteral("share/applications/app.versetide.Versetide.desktop"),
        QStringLiteral("share/doc/versetide/changelog.gz"),
        QStringLiteral("share/doc/versetide/copyright"),
        QStringLiteral("share/man/man1/versetide.1.gz"),
        QStringLiteral("share/metainfo/app.versetide.Versetide.metainfo.xml"),
    };
    for (const int size : iconSizes()) {
        out.append(QStringLiteral("share/icons/hicolor/%1x%1/apps/app.versetide.Versetide.png").arg(size));
    }
    out.sort();
    return out;
}

} // namespace vt::test
