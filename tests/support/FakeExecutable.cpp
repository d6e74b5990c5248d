/*
 * Writes shell scripts into the temporary folder and reads back what they were called with.
 * writeRecording() builds a script that leaves its arguments in a .args file, and
 * recordedArguments() and hasRun() look at that file under the same name.
 */
#include "FakeExecutable.h"

#include <QFile>

namespace vt::test {

namespace {

QByteArray quoted(const QString& path)
{
    QByteArray text = path.toUtf8();
    // Single quotes cannot be escaped inside single quotes in sh, so each one closes the string,
    // adds an escaped quote and opens it again.
    text.replace('\'', "'\\''");
    return '\'' + text + '\'';
}

} // namespace

FakeExecutable::FakeExecutable() = default;

QString FakeExecutable::path(const QString& name) const
{
    return m_dir.filePath(name);
}

QString FakeExecutable::write(const QString& name, const QByteArray& body)
{
    const QString file = path(name);
    QFile script(file);
    if (script.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        script.write("#!/bin/sh\n" + body + '\n');
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return file;
}

QString FakeExecutable::writeRecording(const QString& name, const QByteArray& output, int status)
{
    // Kept in a file of its own so that cat prints the bytes unchanged, with no shell quoting
    // involved.
    QFile fixture(path(name + QStringLiteral(".out")));
    if (fixture.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fixture.write(output);
    }
    const QByteArray argsFile = quoted(path(name + QStringLiteral(".args")));
    const QByteArray outFile = quoted(fixture.fileName());
    // Each argument ends in a NUL, so spaces, newlines and empty arguments survive. The list is
    // moved into place when complete, so hasRun() does not turn true on a half-written one.
    return write(name,
                 "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > " + argsFile + ".tmp\nmv " + argsFile + ".tmp "
                     + argsFile + "\ncat " + outFile + "\nexit " + QByteArray::number(status));
}

QStringList FakeExecutable::recordedArguments(const QString& name) const
{
    QFile file(path(name + QStringLiteral(".args")));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList arguments;
    const QByteArray all = file.readAll();
    qsizetype start = 0;
    while (start < all.size()) {
        const qsizetype end = all.indexOf('\0', start);
        if (end < 0) {
            break;
        }
        arguments.append(QString::fromUtf8(all.mid(start, end - start)));
        start = end + 1;
    }
    return arguments;
}

bool FakeExecutable::hasRun(const QString& name) const
{
    return QFile::exists(path(name + QStringLiteral(".args")));
}

} // namespace vt::test
