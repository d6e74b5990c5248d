#pragma once

#include "core/UserError.h"

#include <QString>

#include <exception>

namespace vt {

// A failure of the Music or Spotify connection made by this program (domain
// "Versetide.Automation"): code 1 for the ready messages, the Apple Event or
// script error number where the failure comes from one, -600 for a player
// that is not running.
class AutomationError : public UserError {
public:
    static constexpr int readyMessage = 1;

    AutomationError(int code, QString message);

    static QString domain() { return QStringLiteral("Versetide.Automation"); }
    int code() const { return m_code; }

private:
    int m_code;
};

// The sentence a failure shows: a UserError's message, else a generic one.
QString errorDescription(std::exception_ptr error);

} // namespace vt
