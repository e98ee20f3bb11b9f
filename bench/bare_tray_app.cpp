// The peer of the start-up benchmark: the least a tray program with one global shortcut does.
// A Qt application that shows one tray icon and grabs one key combination (Ctrl+Alt+F12,
// which Panefit's shortcuts leave free) on the
// root window, then prints "ready" once its event loop runs, and idles until it is ended.

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setPen(QPen(Qt::white, 2));
        p.drawRect(3, 5, 16, 12);
    }
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.show();

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 0xffc9); // F12
    if (!codes) {
        std::fputs("bare_tray_app: no F12 key\n", stderr);
        return 1;
    }
    xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, codes[0],
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    std::free(codes);
    if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
        std::free(error);
        std::fputs("bare_tray_app: the key combination is taken\n", stderr);
        return 1;
    }
    QSocketNotifier events(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(&events, &QSocketNotifier::activated, [c] {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
            std::free(e);
    });

    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    const int status = app.exec();
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    return status;
}
