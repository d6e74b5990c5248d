/*
 * Corrects ConfigureNotify events for guarded windows in place before Qt reads them.
 * nativeEventFilter() finds the guarded window by its X id, replaces the place and size of a sent
 * event with what the server reports, converts the size to Qt's coordinates and lets bounded()
 * limit it. If the size had to be cut, the server is asked for the cut size as well. Events for
 * other windows pass through untouched. Sizes are in the server's pixels except around bounded(),
 * which works in Qt's coordinates.
 */
#include "X11GeometryGuard.h"

#include "X11NetWmState.h"

#include "core/Logging.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace vt {

#if VT_HAVE_XCB
namespace {

// The window's place on the root window and its size, as the server has them.
std::optional<QRect> serverGeometry(xcb_connection_t* c, xcb_window_t id)
{
    // An error (the window gone) comes back here, not into Qt's queue.
    xcb_generic_error_t* error = nullptr;
    // Waits for the server's answer, as does the request below. The x and y of this reply are
    // relative to the parent, which can be a window manager's frame, so the place is asked for
    // separately.
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), &error);
    free(error);
    if (!geometry) {
        return std::nullopt;
    }
    const QSize size(geometry->width, geometry->height);
    const xcb_window_t root = geometry->root;
    free(geometry);
    error = nullptr;
    // Maps the window's own corner (0, 0) to the root window, whatever lies between them.
    xcb_translate_coordinates_reply_t* place =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), &error);
    free(error);
    if (!place) {
        return std::nullopt;
    }
    const QRect result(QPoint(place->dst_x, place->dst_y), size);
    free(place);
    return result;
}

} // namespace
#endif

// The first call creates the guard and needs the application object to exist, as the base class
// takes it for the parent.
X11GeometryGuard& X11GeometryGuard::shared()
{
    // Lives as long as the application, which owns it.
    static X11GeometryGuard* guard = new X11GeometryGuard;
    return *guard;
}

X11GeometryGuard::X11GeometryGuard() = default;

void X11GeometryGuard::guard(QWidget* window)
{
    // Entries whose widget has been destroyed are cleared here; until then guarded() passes over
    // them. Guarding the same window twice leaves one entry.
    std::erase_if(m_guarded, [](const Guarded& guarded) { return !guarded.window; });
    if (window && !std::any_of(m_guarded.cbegin(), m_guarded.cend(), [window](const Guarded& guarded) {
            return guarded.window == window;
        })) {
        m_guarded.push_back({window, {}});
    }
}

QSize X11GeometryGuard::bounded(const QWidget& window, const QRect& geometry)
{
    QScreen* screen = QGuiApplication::screenAt(geometry.center());
    // A centre outside all screens, as a far-off place or a huge size can give, falls back on the
    // window's own screen and then on the primary one.
    if (!screen) {
        screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    }
    QSize most = window.maximumSize();
    if (screen) {
        most = most.boundedTo(screen->geometry().size());
    }
    // The minimum gives way to the upper bound, so a window whose minimum exceeds the screen still
    // gets no more than the screen. With a 1920x1080 screen, a minimum of 400x300 and no smaller
    // maximum, 5000x200 becomes 1920x300.
    const QSize least = window.minimumSize().boundedTo(most);
    return geometry.size().expandedTo(least).boundedTo(most);
}

X11GeometryGuard::Guarded* X11GeometryGuard::guarded(quint32 id)
{
    for (Guarded& guarded : m_guarded) {
        // winId() would create a native window that is not there yet.
        const QWindow* window = guarded.window ? guarded.window->windowHandle() : nullptr;
        if (window && window->handle() && quint32(window->winId()) == id) {
            return &guarded;
        }
    }
    return nullptr;
}

bool X11GeometryGuard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    Q_UNUSED(result);
#if VT_HAVE_XCB
    xcb_connection_t* c = X11NetWmState::connection();
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit of response_type marks an event sent by a client; masking it off lets both kinds
    // through to the checks below.
    if (!c || eventType != "xcb_generic_event_t" || (event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) {
        return false;
    }
    auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
    // Qt hands the event to the window it names in `event`.
    Guarded* guarded = this->guarded(configure->event);
    if (!guarded) {
        return false;
    }
    QRect geometry(configure->x, configure->y, configure->width, configure->height);
    if (event->response_type & 0x80) {
        const std::optional<QRect> server = serverGeometry(c, configure->event);
        if (!server) {
            // The server has no geometry to put in the event's place, so the event is dropped:
            // true keeps it from Qt.
            return true;
        }
        if (server->size() != geometry.size()) {
            qCDebug(vtPlatform) << "A sent configure gave the size" << geometry.size() << "for" << server->size()
                                << "; the server's is kept";
        }
        geometry = *server;
        // The geometry asked for is that of the window in `event`, so both fields must name that
        // window, whatever the sender wrote.
        configure->window = configure->event;
        configure->x = int16_t(geometry.x());
        configure->y = int16_t(geometry.y());
    }
    // The event is in the server's pixels, the bounds in Qt's. A real
    // event's place can be in the window manager's frame: the screen is
    // then the one the window is on.
    const double ratio = guarded->window->devicePixelRatioF();
    const QPoint place = (event->response_type & 0x80) ? QPoint(int(geometry.x() / ratio), int(geometry.y() / ratio))
                                                       : guarded->window->geometry().topLeft();
    const QRect logical(place,
                        QSize(int(std::lround(geometry.width() / ratio)), int(std::lround(geometry.height() / ratio))));
    const QSize limit = bounded(*guarded->window, logical);
    QSize allowed = geometry.size();
    // The server's pixels are kept unless the bounds really cut the size, because the conversion
    // does not always return the same number: at a ratio of 1.5, 1000 pixels become 667 and then
    // 1001. Converting each time would ask the server for sizes nobody chose.
    if (limit != logical.size()) {
        allowed = QSize(int(std::lround(limit.width() * ratio)), int(std::lround(limit.height() * ratio)));
    }
    if (allowed != geometry.size()) {
        // The server is asked only when the size past the bounds differs from the last one
        // refused. The event is cut in either case.
        if (guarded->refused != geometry.size()) {
            qCDebug(vtPlatform) << "The window was given" << geometry.size() << "and takes" << allowed;
            guarded->refused = geometry.size();
            const uint32_t values[] = {uint32_t(allowed.width()), uint32_t(allowed.height())};
            xcb_configure_window(c, configure->event, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
            xcb_flush(c);
        }
    } else {
        // Back within the bounds, the refused size is forgotten, so the same size is answered with
        // a new request if it comes again.
        guarded->refused = QSize();
    }
    // The filter returns false below, so Qt goes on to handle this same event and finds the
    // allowed size in it.
    configure->width = uint16_t(allowed.width());
    configure->height = uint16_t(allowed.height());
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

} // namespace vt
