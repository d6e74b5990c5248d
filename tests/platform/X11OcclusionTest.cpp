/*
 * Checks that only visibility events from the X server itself change what is known about a covered
 * window, and that forged events from another client neither alter that nor stop painting. One
 * test feeds raw events straight into the filter. The others come in pairs: an outer case has an
 * inner one run on an X display and reports its outcome, and the inner case skips unless its
 * variable is set and the platform is xcb.
 */
#include "platform/X11Occlusion.h"

#include "support/EventLoop.h"
#include "support/OtherXClient.h"
#include "support/XDisplay.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

#if __has_include(<xcb/xcb.h>)
#include "support/XEventCount.h"

#include <xcb/xcb.h>

#include <cstring>

using namespace vt;
using vt::test::OtherXClient;
using vt::test::pumpUntil;
using vt::test::XDisplay;

namespace {

const char* insideVariable = "VT_X11_OCCLUSION_INSIDE_X";
const char* sentUnmapVariable = "VT_X11_SENT_UNMAP_INSIDE_X";

// A VisibilityNotify as it travels on the wire: 32 bytes, bit 0x80 of the
// type set when a client sent it rather than the server.
QByteArray visibilityEvent(quint32 window, uint8_t state, bool sent)
{
    // The event structure is shorter than 32 bytes, but xcb_send_event reads that many, so the
    // rest is filled with zeros.
    QByteArray wire(32, '\0');
    xcb_visibility_notify_event_t event{};
    event.response_type = uint8_t(XCB_VISIBILITY_NOTIFY | (sent ? 0x80 : 0));
    event.window = window;
    event.state = state;
    std::memcpy(wire.data(), &event, sizeof event);
    return wire;
}

// Counts paint events, which shows whether Qt still draws the window.
class PaintCounter final : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

TEST(X11OcclusionTest, OnlyTheServersOwnVisibilityCounts)
{
    QWindow window;
    // Creates the native window without showing it, because the events only need its id.
    window.create();
    X11Occlusion& occlusion = X11Occlusion::shared();
    const auto id = quint32(window.winId());
    // The steps share one state and depend on their order. The sent event in step 0 changes
    // nothing, the server's in step 1 marks the window obscured, and the two sent ones after it
    // leave that in place until the server reports it unobscured.
    const struct {
        uint8_t state;
        bool sent;
        bool obscured;
    } steps[] = {
        {XCB_VISIBILITY_FULLY_OBSCURED, true, false}, {XCB_VISIBILITY_FULLY_OBSCURED, false, true},
        {XCB_VISIBILITY_UNOBSCURED, true, true},      {XCB_VISIBILITY_PARTIALLY_OBSCURED, true, true},
        {XCB_VISIBILITY_UNOBSCURED, false, false},
    };
    int step = 0;
    for (const auto& s : steps) {
        QByteArray event = visibilityEvent(id, s.state, s.sent);
        // Calls the filter directly, with the type name Qt gives to xcb events, so no X connection
        // is needed.
        occlusion.nativeEventFilter("xcb_generic_event_t", event.data(), nullptr);
        EXPECT_EQ(occlusion.isFullyObscured(&window), s.obscured) << "step " << step;
        ++step;
    }
}

TEST(X11OcclusionTest, ASentVisibilityNotifyChangesNothingOnADisplay)
{
    const auto result = XDisplay::runCase(QStringLiteral("X11OcclusionTest.InsideX"), insideVariable);
    if (!result.skipped.isEmpty()) {
        GTEST_SKIP() << result.skipped.toStdString();
    }
    EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

TEST(X11OcclusionTest, InsideX)
{
    if (!qEnvironmentVariableIsSet(insideVariable) || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    QWidget watched;
    watched.setWindowTitle(QStringLiteral("Watched"));
    watched.setGeometry(100, 100, 200, 150);
    watched.show();
    // The native window exists only after showing, and both the handle and the id below depend on
    // it.
    ASSERT_TRUE(pumpUntil([&] { return watched.windowHandle() && watched.windowHandle()->isExposed(); }));
    QWindow* window = watched.windowHandle();
    X11Occlusion& occlusion = X11Occlusion::shared();
    occlusion.watch(window);
    int changes = 0;
    QObject::connect(&occlusion, &X11Occlusion::obscuredChanged, [&] { ++changes; });
    const auto id = quint32(window->winId());
    // Each VisibilityNotify another client sent to the window.
    const vt::test::XEventCount sent([id](const xcb_generic_event_t& event) {
        return event.response_type == (XCB_VISIBILITY_NOTIFY | 0x80)
            && reinterpret_cast<const xcb_visibility_notify_event_t&>(event).window == id;
    });

    // Another client, as any program on the display could be.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const auto send = [&](uint8_t state) {
        // The event is built without the sent bit, because the server sets it when passing on an
        // event from a client.
        const QByteArray event = visibilityEvent(id, state, false);
        xcb_send_event(other, false, id, XCB_EVENT_MASK_VISIBILITY_CHANGE, event.constData());
        xcb_flush(other);
    };

    send(XCB_VISIBILITY_FULLY_OBSCURED);
    // Waiting for the arrival gives the checks below their meaning. Before it, an unchanged state
    // would prove nothing.
    ASSERT_TRUE(pumpUntil([&] { return sent.count() == 1; })) << "the sent event arrives";
    EXPECT_FALSE(occlusion.isFullyObscured(window)) << "a sent event does not stop the frames";
    EXPECT_EQ(changes, 0);

    // The server's own still counts.
    QWidget cover;
    cover.setWindowTitle(QStringLiteral("Cover"));
    // The cover reaches 40 pixels past each side, so 200 x 150 at (100, 100) lies under 280 x 230
    // at (60, 60).
    cover.setGeometry(watched.geometry().adjusted(-40, -40, 40, 40));
    cover.show();
    cover.raise();
    EXPECT_TRUE(pumpUntil([&] { return occlusion.isFullyObscured(window); })) << "covered whole";

    // The opposite forgery, sent while the window really is covered.
    send(XCB_VISIBILITY_UNOBSCURED);
    ASSERT_TRUE(pumpUntil([&] { return sent.count() == 2; }));
    EXPECT_TRUE(occlusion.isFullyObscured(window)) << "a sent event does not uncover it either";

    cover.hide();
    EXPECT_TRUE(pumpUntil([&] { return !occlusion.isFullyObscured(window); })) << "uncovered";
    xcb_disconnect(other);
}

TEST(X11OcclusionTest, ASentUnmapOrVisibilityLeavesOurWindowsPainting)
{
    const auto result = XDisplay::runCase(QStringLiteral("X11OcclusionTest.SentUnmapInsideX"), sentUnmapVariable);
    if (!result.skipped.isEmpty()) {
        GTEST_SKIP() << result.skipped.toStdString();
    }
    EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

TEST(X11OcclusionTest, SentUnmapInsideX)
{
    if (!qEnvironmentVariableIsSet(sentUnmapVariable) || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    // Every window of the program is kept from them: a plain one, which Qt
    // alone would stop painting, and one whose visibility is watched.
    PaintCounter plain;
    plain.setGeometry(60, 60, 200, 150);
    plain.show();
    PaintCounter watched;
    watched.setGeometry(360, 60, 200, 150);
    watched.show();
    ASSERT_TRUE(pumpUntil([&] {
        return plain.windowHandle() && plain.windowHandle()->isExposed() && watched.windowHandle()
            && watched.windowHandle()->isExposed();
    }));
    X11Occlusion& occlusion = X11Occlusion::shared();
    // Only this window is watched. The plain one shows that the protection does not depend on
    // watching.
    occlusion.watch(watched.windowHandle());

    OtherXClient other;
    ASSERT_TRUE(other.isConnected());
    const struct {
        const char* what;
        PaintCounter* target;
        std::function<void(quint32)> send;
    } cases[] = {
        {"an unmap sent to a plain window", &plain, [&](quint32 id) { other.sendUnmap(id); }},
        {"an unmap sent to the watched window", &watched, [&](quint32 id) { other.sendUnmap(id); }},
        {"a visibility sent to the watched window", &watched,
         [&](quint32 id) { other.sendVisibility(id, XCB_VISIBILITY_FULLY_OBSCURED); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWindow* window = c.target->windowHandle();
        const auto id = quint32(window->winId());
        c.send(id);
        // A sent move still reaches Qt, which takes its place as it stands:
        // once the window is there, the event before it has been handled.
        const QRect moved = window->geometry().translated(7, 0);
        other.sendConfigure(id, moved);
        ASSERT_TRUE(pumpUntil([&] { return window->geometry() == moved; })) << "the sent move arrives";
        // Had Qt believed the unmap, the window would no longer count as exposed.
        EXPECT_TRUE(window->isExposed());
        EXPECT_FALSE(occlusion.isFullyObscured(window));
        // The count is taken just before update(), so that earlier paints are not mistaken for the
        // one requested here.
        const int paints = c.target->paints;
        c.target->update();
        EXPECT_TRUE(pumpUntil([&] { return c.target->paints > paints; }, 3000)) << "it still paints";
    }
}

#endif
