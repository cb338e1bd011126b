#include "host/x11.h"

#include <QGuiApplication>
#include <QWindow>

// Last, because its macros collide with Qt's names.
#include <X11/Xlib.h>

namespace {

Display* OpenDisplay() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

}  // namespace

void SetInputFocus(QWindow& window) {
    Display* display = OpenDisplay();
    if (!display) return;
    XSetInputFocus(display, window.winId(), RevertToParent, CurrentTime);
    XFlush(display);
}

bool HasInputFocus(const QWindow& window) {
    Window focus = 0;
    int revertTo = 0;
    if (Display* display = OpenDisplay()) XGetInputFocus(display, &focus, &revertTo);
    return focus == window.winId();
}

bool LacksWindowManager() {
    Display* display = OpenDisplay();
    XWindowAttributes root{};
    return display && XGetWindowAttributes(display, DefaultRootWindow(display), &root) &&
           !(root.all_event_masks & SubstructureRedirectMask);
}
