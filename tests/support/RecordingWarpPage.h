#pragma once

#include "artwork/WarpPage.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace vt::test {

// Keeps every call's text in order. Frame requests stay out until the test
// completes them, as a slow page would. (No Q_OBJECT: the support library's
// meta-object code must not need the artwork library.)
class RecordingWarpPage final : public WarpPage {
public:
    using WarpPage::WarpPage;

    void run(const WarpPageCall& call, std::function<void()> completion = {}) override;
    void resize(const QSize& size) override { sizes.push_back(size); }

    // Reports the page as loaded.
    void finishLoading() { emit loaded(); }
    // Completes the oldest outstanding call that wanted a completion.
    void completeNext();
    int outstanding() const { return int(m_completions.size()); }
    int count(const QString& text) const { return int(texts.count(text)); }

    QStringList texts;
    std::vector<QImage> covers;
    std::vector<QSize> sizes;

private:
    std::vector<std::function<void()>> m_completions;
};

} // namespace vt::test
