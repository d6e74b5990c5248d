#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vt::test {

// Small executables for child-process tests, written into a temporary
// folder: each is a /bin/sh script.
class FakeExecutable {
public:
    FakeExecutable();

    QString dir() const { return m_dir.path(); }
    QString path(const QString& name) const;

    // Writes an executable script with `body` after the "#!/bin/sh" line.
    QString write(const QString& name, const QByteArray& body);

    // A script that records its arguments, prints `output` exactly and exits
    // with `status`.
    QString writeRecording(const QString& name, const QByteArray& output, int status = 0);

    // The arguments of the last run of a recording script; empty when it has
    // not run.
    QStringList recordedArguments(const QString& name) const;
    bool hasRun(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

} // namespace vt::test
