/*
 * Registers itself as a native event filter while it lives and tallies the xcb events its
 * predicate accepts, without consuming them.
 */
#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <xcb/xcb.h>

#include <functional>
#include <utility>

namespace vt::test {

// Counts the X events this process receives that `counts` picks, for as
// long as it lives.
class XEventCount final : public QAbstractNativeEventFilter {
public:
    explicit XEventCount(std::function<bool(const xcb_generic_event_t&)> counts) : m_counts(std::move(counts))
    {
        // The application object must exist by now and outlive this counter, whose destructor
        // calls it again.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~XEventCount() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    XEventCount(const XEventCount&) = delete;
    XEventCount& operator=(const XEventCount&) = delete;

    int count() const { return m_count; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        // The type is checked first, since the cast holds only for xcb events.
        if (eventType == "xcb_generic_event_t" && m_counts(*static_cast<const xcb_generic_event_t*>(message))) {
            ++m_count;
        }
        // False lets Qt go on handling the event, counted or not.
        return false;
    }

private:
    std::function<bool(const xcb_generic_event_t&)> m_counts;
    int m_count = 0;
};

} // namespace vt::test
