#pragma once

// What Qt does not offer for windows inside another window. Both do nothing on a platform other than X11.

class QWindow;

/// Sends the keyboard straight to a visible window. A window manager would only ever pick the outermost one.
void SetInputFocus(QWindow& window);

bool LacksWindowManager();
