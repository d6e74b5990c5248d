/*
 * Opens its stores over one INI path in a temporary folder. The constructor already calls path(),
 * so m_dir has to stay declared before m_defaults.
 */
#include "TempDefaults.h"

#include <QFile>

namespace vt::test {

TempDefaults::TempDefaults() : m_defaults(std::make_unique<UserDefaults>(path()))
{
}

QString TempDefaults::path() const
{
    return m_dir.filePath(QStringLiteral("defaults.ini"));
}

QByteArray TempDefaults::fileContents() const
{
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::unique_ptr<UserDefaults> TempDefaults::reopen() const
{
    return std::make_unique<UserDefaults>(path());
}

} // namespace vt::test
