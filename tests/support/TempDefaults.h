#pragma once

#include "core/UserDefaults.h"

#include <QTemporaryDir>

#include <memory>

namespace vt::test {

// A UserDefaults in its own INI file under a temporary folder.
class TempDefaults {
public:
    TempDefaults();

    UserDefaults& defaults() { return *m_defaults; }
    UserDefaults* operator->() { return m_defaults.get(); }
    QString path() const;
    // The file as written, for checking that nothing secret lands in it.
    QByteArray fileContents() const;
    // A second store over the same file, as another process would read it.
    std::unique_ptr<UserDefaults> reopen() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
};

} // namespace vt::test
