#pragma once

#include "SpicyLyricsResult.h"

#include "core/CancelToken.h"
#include "core/LyricsTimeline.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vt::LyricsSourcePipeline {

using Source = std::function<QCoro::Task<std::optional<SpicyLyricsResult>>()>;
using Fallback = std::function<QCoro::Task<LyricsTimeline>()>;

// The first ordered source whose result has lines wins, unchanged; failing and
// empty sources are skipped. Otherwise the fallback's timeline, without
// credits or vocal parts. Throws Cancelled once `token` fires, and whatever
// the fallback throws.
QCoro::Task<SpicyLyricsResult> load(Source spicy, Source musixmatch, Fallback fallback, CancelToken token = {});

} // namespace vt::LyricsSourcePipeline
