#include "controls/panes/task_key_hook.h"

#include <QWidget>

namespace {

QWidget* g_holder = nullptr;
bool g_bDisabled = false;

}  // namespace

void SetTaskKeyHolder(QWidget* holder) {
    if (g_holder && g_holder != holder) DisableTaskKeys(0, 1);
    g_holder = holder;
}

int DisableTaskKeys(int disable, int) {
    if (!g_holder) return g_bDisabled = false;
    disable ? g_holder->grabKeyboard() : g_holder->releaseKeyboard();
    return g_bDisabled = disable != 0;
}

int AreTaskKeysDisabled() {
    return g_bDisabled;
}
