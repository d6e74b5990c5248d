/*
 * Changes and reads window states over the application's own X connection. set() looks up how the
 * server sees the window and then takes one of two routes: messages to the window manager, or an
 * edit of the window's own properties. Reads go through cardinals(), which turns a missing or
 * unsuitable property into an empty list, so callers have only emptiness to handle. Lookups that
 * need a reply block for a server round trip, while writes are only buffered by XCB, so the
 * setters flush before they return. activateWindowOf() alone opens and closes a connection of its
 * own.
 */
#include "X11WindowStates.h"

#include "X11NetWmState.h"

#include <QGuiApplication>
#include <QList>
#include <QWindow>

#include <cstdlib>
#include <utility>

namespace vt::X11WindowStates {

namespace {

// The _NET_WM_DESKTOP value for every desktop: set() writes or sends it for sticky, and read()
// takes it back as sticky.
constexpr uint32_t allDesktops = 0xFFFFFFFFu;

// The EWMH atom names of each state but full screen, which Qt itself keeps.
QList<const char*> netStates(States states)
{
    QList<const char*> names;
    if (states & above) {
        names.append("_NET_WM_STATE_ABOVE");
    }
    if (states & sticky) {
        names.append("_NET_WM_STATE_STICKY");
    }
    if (states & skipTaskbar) {
        names.append("_NET_WM_STATE_SKIP_TASKBAR");
    }
    if (states & skipPager) {
        names.append("_NET_WM_STATE_SKIP_PAGER");
    }
    return names;
}

#if VT_HAVE_XCB
using X11NetWmState::connection;

constexpr const char* blurProperty = "_KDE_NET_WM_BLUR_BEHIND_REGION";

xcb_window_t rootOf(xcb_connection_t* c)
{
    // The iterator starts at the first screen, so this is the root of screen 0.
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// A window the window manager keeps states of: mapped, and not one it
// leaves alone (override-redirect), which carries its states itself.
bool isManaged(xcb_connection_t* c, xcb_window_t id)
{
    // With no error pointer given, XCB discards the error: a window that no longer exists gives a
    // null reply and counts as not managed. The reply is the caller's to free, and free() accepts
    // null.
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    const bool managed = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED && !reply->override_redirect;
    free(reply);
    return managed;
}

// Reads a property of 32-bit items as a list. `maximum` counts 32-bit units, so the default
// returns at most the first 64 items. A property that is missing or has another type or format
// gives an empty list.
QList<uint32_t> cardinals(xcb_connection_t* c, xcb_window_t id, const char* property, xcb_atom_t type,
                          uint32_t maximum = 64)
{
    QList<uint32_t> values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, X11NetWmState::atom(c, property), type, 0, maximum), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The length comes in bytes: 12 bytes are 3 values.
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count; ++i) {
            values.append(data[i]);
        }
    }
    free(reply);
    return values;
}

// Where the root window does not carry the property, this answers 0, the first desktop.
uint32_t currentDesktop(xcb_connection_t* c)
{
    const QList<uint32_t> values = cardinals(c, rootOf(c), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
    return values.isEmpty() ? 0 : values.first();
}

// Before the window maps, or on a window no window manager manages: the
// window's own _NET_WM_STATE list, merged (Qt merges its own states into it
// when it maps the window).
void writeUnmapped(xcb_connection_t* c, xcb_window_t id, States states, bool on)
{
    const xcb_atom_t netWmState = X11NetWmState::atom(c, "_NET_WM_STATE");
    // The property is replaced whole below, so the atoms already there are read first. Adding
    // `above` to a list that holds only the skip-taskbar atom writes both back.
    QList<uint32_t> atoms = cardinals(c, id, "_NET_WM_STATE", XCB_ATOM_ATOM);
    for (const char* name : netStates(states)) {
        const uint32_t value = X11NetWmState::atom(c, name);
        // When a state is turned on and already listed, neither branch runs, so no atom is added
        // twice.
        if (on && !atoms.contains(value)) {
            atoms.append(value);
        } else if (!on) {
            atoms.removeAll(value);
        }
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netWmState, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                        atoms.constData());
    // The desktop goes along with the sticky atom. Turning sticky off puts the window on the
    // current desktop, because leaving 0xFFFFFFFF there would keep it on all of them.
    if (states & sticky) {
        const uint32_t desktop = on ? allDesktops : currentDesktop(c);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, X11NetWmState::atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL,
                            32, 1, &desktop);
    }
}

// The message names the window it concerns but is sent to the root window, where the substructure
// masks deliver it to the window manager. It is only queued here: the caller flushes.
void askDesktop(xcb_connection_t* c, xcb_window_t id, uint32_t desktop)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = X11NetWmState::atom(c, "_NET_WM_DESKTOP");
    message.data.data32[0] = desktop;
    // The source indication: 1 is a request from an ordinary application, where activateWindowOf()
    // uses the 2 of a pager.
    message.data.data32[1] = 1;
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}
#endif

} // namespace

bool available()
{
#if VT_HAVE_XCB
    return connection() != nullptr;
#else
    return false;
#endif
}

bool compositing()
{
#if VT_HAVE_XCB
    xcb_connection_t* c = connection();
    if (!c) {
        return false;
    }
    // The default screen's selection: the only screen the player uses.
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, X11NetWmState::atom(c, "_NET_WM_CM_S0")), nullptr);
    // A failed request and a selection without an owner both count as no compositor.
    const bool running = owner && owner->owner != XCB_NONE;
    free(owner);
    return running;
#else
    return false;
#endif
}

bool blursBehind()
{
#if VT_HAVE_XCB
    xcb_connection_t* c = connection();
    if (!c || !compositing()) {
        return false;
    }
    const xcb_atom_t property = X11NetWmState::atom(c, blurProperty);
    // A length of 0 fetches no data. The type in the reply is enough, as it is None for a property
    // that does not exist.
    xcb_get_property_reply_t* announced = xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootOf(c), property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
    const bool onRoot = announced && announced->type != XCB_NONE;
    free(announced);
    // The list of supported atoms can be longer than the 64 items cardinals() reads by default,
    // and an atom beyond the limit would be missed.
    constexpr uint32_t maximumSupported = 1024;
    return onRoot || cardinals(c, rootOf(c), "_NET_SUPPORTED", XCB_ATOM_ATOM, maximumSupported).contains(property);
#else
    return false;
#endif
}

bool setBlurBehind(QWindow* window, bool blur)
{
#if VT_HAVE_XCB
    xcb_connection_t* c = connection();
    if (!c || !window) {
        return false;
    }
    const xcb_atom_t property = X11NetWmState::atom(c, blurProperty);
    const bool supported = blursBehind();
    const auto id = xcb_window_t(window->winId());
    if (supported && blur) {
        // An empty region is the whole window.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_CARDINAL, 32, 0, nullptr);
    } else {
        // Also reached when blur is wanted but not supported, so an earlier request does not stay
        // on the window after the compositor has changed.
        xcb_delete_property(c, id, property);
    }
    xcb_flush(c);
    return supported && blur;
#else
    Q_UNUSED(window);
    Q_UNUSED(blur);
    return false;
#endif
}

void floatWhereTiled(QWindow* window)
{
#if VT_HAVE_XCB
    xcb_connection_t* c = connection();
    if (!c || !window) {
        return;
    }
    const uint32_t types[] = {X11NetWmState::atom(c, "_NET_WM_WINDOW_TYPE_NORMAL"),
                              X11NetWmState::atom(c, "_NET_WM_WINDOW_TYPE_UTILITY")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                        X11NetWmState::atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 2, types);
    xcb_flush(c);
#else
    Q_UNUSED(window);
#endif
}

void set(QWindow* window, States states, bool on)
{
    if (!window) {
        return;
    }
    if (states & fullScreen) {
        // Qt sends the window manager the full-screen request and keeps its
        // own window state in step with it.
        Qt::WindowStates current = window->windowStates();
        // Only the full-screen bit changes, so a window that is also maximised keeps that state.
        current.setFlag(Qt::WindowFullScreen, on);
        window->setWindowStates(current);
    }
#if VT_HAVE_XCB
    xcb_connection_t* c = connection();
    const QList<const char*> names = netStates(states);
    // A request for full screen alone ends here: it has no atom in the list, and Qt has already
    // handled it above.
    if (!c || (names.isEmpty() && !(states & sticky))) {
        return;
    }
    const auto id = xcb_window_t(window->winId());
    // The route depends on the server's view at this moment. A managed window needs the messages
    // because its window manager owns the state list from mapping on, and an unmanaged one has
    // nobody to answer them.
    if (!isManaged(c, id)) {
        writeUnmapped(c, id, states, on);
        xcb_flush(c);
        return;
    }
    // One call for each state, as a single _NET_WM_STATE message has room for only two.
    for (const char* name : names) {
        X11NetWmState::change(window, on, {name});
    }
    if (states & sticky) {
        // Leaving all desktops needs one to go to: the current desktop keeps the window in front
        // of the user.
        askDesktop(c, id, on ? allDesktops : currentDesktop(c));
    }
    xcb_flush(c);
#endif
}

bool withdrawn(QWindow* window)
{
#if VT_HAVE_XCB
    xcb_connection_t* c = connection();
    if (!c || !window) {
        return false;
    }
    const auto id = xcb_window_t(window->winId());
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    // Without a reply nothing is known about the window, so it is treated as viewable and the
    // answer is false.
    const bool viewable = !reply || reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    if (viewable) {
        return false;
    }
    // The property's type is the WM_STATE atom itself. Only its first item, the state, is fetched;
    // the icon window after it is not needed.
    const QList<uint32_t> state = cardinals(c, id, "WM_STATE", X11NetWmState::atom(c, "WM_STATE"), 1);
    constexpr uint32_t withdrawnState = 0;
    // A minimised window holds 3 (Iconic) here and so gives false.
    return state.isEmpty() || state.first() == withdrawnState;
#else
    Q_UNUSED(window);
    return false;
#endif
}

States read(QWindow* window)
{
    States states;
#if VT_HAVE_XCB
    xcb_connection_t* c = connection();
    if (!c || !window) {
        return states;
    }
    const auto id = xcb_window_t(window->winId());
    const QList<uint32_t> atoms = cardinals(c, id, "_NET_WM_STATE", XCB_ATOM_ATOM);
    const std::pair<const char*, State> known[] = {
        {"_NET_WM_STATE_ABOVE", above},
        {"_NET_WM_STATE_STICKY", sticky},
        {"_NET_WM_STATE_SKIP_TASKBAR", skipTaskbar},
        {"_NET_WM_STATE_SKIP_PAGER", skipPager},
        {"_NET_WM_STATE_FULLSCREEN", fullScreen},
    };
    for (const auto& [name, state] : known) {
        if (atoms.contains(X11NetWmState::atom(c, name))) {
            states |= state;
        }
    }
    // A window on all desktops reads as sticky even when its state list lacks the atom, which
    // covers window managers that know only the desktop.
    if (cardinals(c, id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL).contains(allDesktops)) {
        states |= sticky;
    }
#else
    Q_UNUSED(window);
#endif
    return states;
}

bool activateWindowOf(qint64 pid)
{
#if VT_HAVE_XCB
    int screen = 0;
    // A null name takes the display from the DISPLAY variable, and `screen` receives the number of
    // its preferred screen.
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        // xcb_connect() returns an object even when it fails, and that has to be released too.
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Moves from screen 0 to the preferred one: for screen 1 the loop takes one step.
    for (int i = 0; i < screen && roots.rem > 0; ++i) {
        xcb_screen_next(&roots);
    }
    const xcb_window_t root = roots.data->root;
    // Bottom to top: the last of the process's windows is its front one.
    constexpr uint32_t maximumWindows = 4096;
    QList<uint32_t> windows = cardinals(c, root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, maximumWindows);
    if (windows.isEmpty()) {
        // This list is in mapping order, oldest first, so the same backward search then finds the
        // window mapped last, which need not be the front one.
        windows = cardinals(c, root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, maximumWindows);
    }
    xcb_window_t found = XCB_NONE;
    // Each window costs a round trip, so the search stops at the first match.
    for (auto it = windows.crbegin(); it != windows.crend() && found == XCB_NONE; ++it) {
        const QList<uint32_t> owner = cardinals(c, *it, "_NET_WM_PID", XCB_ATOM_CARDINAL, 1);
        // Windows that name no process are passed over. Widening to 64 bits compares the whole pid
        // without cutting either side.
        if (!owner.isEmpty() && qint64(owner.first()) == pid) {
            found = *it;
        }
    }
    if (found != XCB_NONE) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = found;
        message.type = X11NetWmState::atom(c, "_NET_ACTIVE_WINDOW");
        // On the user's own request, as a pager asks: not subject to the
        // window manager's focus-stealing rules for applications.
        message.data.data32[0] = 2;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        // A round trip: the message has reached the server before the
        // connection closes.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_disconnect(c);
    return found != XCB_NONE;
#else
    Q_UNUSED(pid);
    return false;
#endif
}

} // namespace vt::X11WindowStates
