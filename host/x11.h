#pragma once

// What Qt does not offer for windows inside another window. All do nothing on a platform other than X11.

class QWindow;

/// Sends the keyboard straight to a visible window. A window manager would only ever pick the outermost one.
void SetInputFocus(QWindow& window);

/// Asks the server: what Qt knows may be out of date by events that are still on their way.
bool HasInputFocus(const QWindow& window);

bool LacksWindowManager();
