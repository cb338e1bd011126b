#pragma once

// Our stand-in for the outside task-key hook that locks the desktop in full screen. While it is on, one widget holds
// the keyboard, so that the task-switching keys reach it instead of the window manager; no lock can outlive the
// process. Only the page's thread calls these.

class QWidget;

/// The widget that holds the keyboard while the hook is on; null for none. The holder must call this with null
/// before it goes.
void SetTaskKeyHolder(QWidget* holder);

/// Turns the hook on (`disable` non-zero) or off. The second flag is the one callers always pass as 1; it has no
/// meaning here. 1 when the hook is on afterwards, else 0.
int DisableTaskKeys(int disable, int hookFlag);

/// Non-zero while the hook is on.
int AreTaskKeysDisabled();
