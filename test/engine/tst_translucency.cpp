/*
 * Checks that translucentWindowsShow() follows the presence of a compositing manager on the X
 * screen. The test plays that manager itself, over its own X connection, and asks before, during
 * and after that connection's life.
 */
#include "platform/translucency.h"

#include <QGuiApplication>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Stands in for a compositing manager: owns the X screen's compositing selection while it lives.
class FakeCompositor {
public:
    FakeCompositor()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        // The setup lists the screens in order, so the iterator steps on to the one the display
        // string chose. That number also ends the selection's name: screen 0 gives _NET_WM_CM_S0.
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screen);
        const xcb_window_t owner = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, owner, screen.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, false, selection.size(), selection.constData()), nullptr);
        xcb_set_selection_owner(m_connection, owner, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        // A round trip, so the server has taken the selection before the test asks.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    // Closing the connection makes the server destroy the owner window, and the selection is free
    // again.
    ~FakeCompositor() { xcb_disconnect(m_connection); }
    FakeCompositor(const FakeCompositor &) = delete;
    FakeCompositor &operator=(const FakeCompositor &) = delete;

private:
    xcb_connection_t *m_connection;
};

} // namespace

class TestTranslucency : public QObject {
    Q_OBJECT
public:
    // Qt Test calls this before it builds the application object, so the platform choice still
    // counts.
    static void initMain() { qputenv("QT_QPA_PLATFORM", "xcb"); }

private slots:
    void windowsShowThroughOnlyWhileACompositingManagerRuns()
    {
        if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            QSKIP("needs an X11 display");
        QVERIFY(!translucentWindowsShow());
        {
            FakeCompositor compositor;
            QVERIFY(translucentWindowsShow());
        }
        // The server handles the disconnect in its own time, so this answer is polled.
        QTRY_VERIFY(!translucentWindowsShow());
    }
};

QTEST_MAIN(TestTranslucency)
#include "tst_translucency.moc"
