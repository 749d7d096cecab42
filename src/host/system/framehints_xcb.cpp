// Window frames on X11: the Motif window manager hints, which window
// managers still read for the decorations and functions of a window.
#include "host/system/framehints.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace host {

namespace {

constexpr char kHintsName[] = "_MOTIF_WM_HINTS";

// The first two values go into flags and tell which fields count; the others are bits of functions
// and decorations, so 1u << 1 can stand here twice.
enum : std::uint32_t {
    HintsFunctions = 1u << 0,
    HintsDecorations = 1u << 1,
    FunctionMove = 1u << 2,
    DecorationBorder = 1u << 1,
    DecorationTitle = 1u << 3,
};

// The property's layout: five 32-bit values.
struct MotifWmHints {
    std::uint32_t flags;
    std::uint32_t functions;
    std::uint32_t decorations;
    std::uint32_t inputMode;
    std::uint32_t status;
};

// Frees error, so its code is read out first; a null error is reported as 0.
HostError xError(xcb_generic_error_t *error)
{
    const int code = error ? error->error_code : 0;
    std::free(error);
    return HostError::make(ErrInvalidCall,
        QStringLiteral("The X server refused the window's frame hints (error %1).").arg(code));
}

} // namespace

HostError frameWithoutControlBox(QWidget *window)
{
    // Null unless Qt runs on X11; the request then counts as done.
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *const c = x11 ? x11->connection() : nullptr;
    if (!c || !window)
        return HostError::ok();
    // winId() creates the native window if there is none yet.
    const auto id = xcb_window_t(window->winId());

    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, std::strlen(kHintsName), kHintsName);
    xcb_generic_error_t *error = nullptr;
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, &error);
    if (!reply)
        return xError(error);
    const xcb_atom_t atom = reply->atom;
    std::free(reply);

    // flags is 1 | 2 = 3, functions is 4, decorations is 2 | 8 = 10; the last two fields are not
    // flagged and stay 0.
    const MotifWmHints hints { HintsFunctions | HintsDecorations, FunctionMove,
        DecorationBorder | DecorationTitle, 0, 0 };
    // The length counts 32-bit items: 20 / 4 = 5. The checked form keeps a refusal for
    // xcb_request_check, which waits for the server's answer.
    const xcb_void_cookie_t set = xcb_change_property_checked(
        c, XCB_PROP_MODE_REPLACE, id, atom, atom, 32, sizeof hints / sizeof(std::uint32_t), &hints);
    if (xcb_generic_error_t *refused = xcb_request_check(c, set))
        return xError(refused);
    return HostError::ok();
}

} // namespace host
