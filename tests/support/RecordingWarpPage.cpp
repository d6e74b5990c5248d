/*
 * Logs calls and queues their completions, which the test releases one at a time, oldest first.
 */
#include "RecordingWarpPage.h"

namespace vt::test {

void RecordingWarpPage::run(const WarpPageCall& call, std::function<void()> completion)
{
    texts.push_back(call.text());
    if (call.function() == WarpPageCall::Function::setArtwork) {
        covers.push_back(call.cover());
    }
    if (completion) {
        m_completions.push_back(std::move(completion));
    }
}

void RecordingWarpPage::completeNext()
{
    if (m_completions.empty()) {
        return;
    }
    // Moved out and erased before it runs, because a completion may call run() again and grow the
    // vector.
    std::function<void()> completion = std::move(m_completions.front());
    m_completions.erase(m_completions.begin());
    completion();
}

} // namespace vt::test
