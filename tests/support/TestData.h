#pragma once

#include <QByteArray>
#include <QFile>
#include <QLatin1String>
#include <QString>

#include <gtest/gtest.h>

namespace vt::test {

// A fixture file of the test's own folder (tests/<folder>/data); a missing
// one fails the test.
inline QByteArray testData(const char* name)
{
    QFile file(QStringLiteral(VT_TEST_DATA_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

} // namespace vt::test
