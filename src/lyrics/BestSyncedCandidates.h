#pragma once

#include "SpicyLyricsResult.h"

#include "core/CancelToken.h"
#include "core/Endpoints.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vt::SpicyLyricsService {

using CandidateLoader = std::function<QCoro::Task<std::optional<SpicyLyricsResult>>(QString trackID)>;

// Tries up to four bare track identifiers one after another and keeps the
// best-synced lyrics: word beats line beats untimed, and the first word-synced
// result ends the search. A mismatched recording is passed over (and thrown
// only when nothing was found); any other failure ends the search. Throws
// "Invalid catalog candidates." before any load for a list it cannot use.
QCoro::Task<std::optional<SpicyLyricsResult>> bestSync(QStringList trackIDs, CandidateLoader load,
                                                       CancelToken token = {},
                                                       Endpoints endpoints = Endpoints::shipped());

} // namespace vt::SpicyLyricsService
