#pragma once

#include <QImage>
#include <QLoggingCategory>

#include <atomic>

namespace vt {

// An image the paint path makes comes out null where there is no memory
// for its size: the frame that needs it is skipped, and the first failure
// at each place is logged. One lives, static, at each place that allocates.
class ImageAllocation {
public:
    using Category = const QLoggingCategory& (*)();

    constexpr ImageAllocation(Category category, const char* what) : m_category(category), m_what(what) {}

    // Whether `image`, just made at `size`, has its pixels.
    bool holds(const QImage& image, const QSize& size);

private:
    Category m_category;
    const char* m_what;
    std::atomic<bool> m_logged = false;
};

} // namespace vt
