#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/qt_text.h"

#if defined(KELVANE_HAVE_XCB) && QT_CONFIG(xcb)
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>
#endif

namespace kelvane {

bool set_clipboard_text(const Text& text) {
    if (qGuiApp == nullptr) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    const QString unicode = to_qstring(text);
    clipboard->setText(unicode, QClipboard::Clipboard);
    return clipboard->text(QClipboard::Clipboard) == unicode;
}

Text clipboard_text() {
    if (qGuiApp == nullptr) return Text();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return Text();
    return from_qstring(clipboard->text(QClipboard::Clipboard));
}

namespace {

#if defined(KELVANE_HAVE_XCB) && QT_CONFIG(xcb)
// True when `selection` has an owner on the display of `connection`.
bool selection_has_owner(xcb_connection_t* connection, const char* selection) {
    const auto free_reply = [](void* reply) { std::free(reply); };
    // An atom never made means no client ever took the selection.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(free_reply)> atom(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(selection)),
                                              selection),
                              nullptr),
        free_reply);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(free_reply)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        free_reply);
    return owner && owner->owner != XCB_WINDOW_NONE;
}
#endif

}  // namespace

bool clipboard_lost_on_exit() {
#if defined(KELVANE_HAVE_XCB) && QT_CONFIG(xcb)
    if (qGuiApp == nullptr) return false;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return false;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr || !clipboard->ownsClipboard()) return false;
    return !selection_has_owner(x11->connection(), "CLIPBOARD_MANAGER");
#else
    return false;
#endif
}

}  // namespace kelvane
