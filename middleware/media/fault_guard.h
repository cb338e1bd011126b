#pragma once

/// Runs code of a plug-in. False if it threw, or if this thread faulted in it (a wild pointer, a division by zero,
/// an illegal instruction); the call is then abandoned where it stood, without unwinding. Faults elsewhere, and
/// signals that a process sent, go to the handler that was installed before.
[[nodiscard]] bool RunGuarded(void (*pfnCall)(void*), void* pContext);

template <class Call>
[[nodiscard]] bool RunGuarded(Call call) {
    return RunGuarded([](void* pCall) { (*static_cast<Call*>(pCall))(); }, &call);
}
