/*
 * Decides whether transparent windows can show what is behind them. On an X11 connection it asks
 * whether a compositing manager owns the screen's selection; in every other case it answers yes.
 */
#include "translucency.h"

#include <QGuiApplication>

#if TOLVIK_WITH_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// XCB replies are allocated with malloc, so they need free rather than delete.
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};

// The X screen the connection opened, from DISPLAY's ".screen" suffix as the X libraries read it.
int displayScreen()
{
    const QByteArray display = qgetenv("DISPLAY");
    // ":0.1" gives 1; in "my.host:0" the last dot precedes the colon, so the screen is 0.
    const qsizetype dot = display.lastIndexOf('.');
    return dot > display.lastIndexOf(':') ? display.mid(dot + 1).toInt() : 0;
}

bool compositingManagerRuns(xcb_connection_t *connection)
{
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(displayScreen());
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, true, selection.size(), selection.constData()), nullptr));
    // The atom is looked up without creating it, so none means no client has ever named this
    // selection.
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeReply> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace
#endif

bool translucentWindowsShow()
{
#if TOLVIK_WITH_XCB
    // The offscreen platform answers as X11 too, without a connection.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t *connection = x11 ? x11->connection() : nullptr)
        return compositingManagerRuns(connection);
#endif
    return true;
}
