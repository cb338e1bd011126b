#include "middleware/media/fault_guard.h"

#include <setjmp.h>
#include <signal.h>

namespace {

constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// With any other model a thread's first access allocates, which a signal handler must not.
[[gnu::tls_model("initial-exec")]] thread_local sigjmp_buf* t_pEscape = nullptr;

struct sigaction g_earlier[NSIG];

void PassOn(int signal, siginfo_t* pInfo, void* pContext) {
    const struct sigaction& earlier = g_earlier[signal];
    if (earlier.sa_handler == SIG_IGN && pInfo->si_code <= 0) return;
    if (earlier.sa_handler == SIG_DFL || earlier.sa_handler == SIG_IGN) {
        ::signal(signal, SIG_DFL);
        raise(signal);
    } else if (earlier.sa_flags & SA_SIGINFO) {
        earlier.sa_sigaction(signal, pInfo, pContext);
    } else {
        earlier.sa_handler(signal);
    }
}

void OnFault(int signal, siginfo_t* pInfo, void* pContext) {
    const bool bFromProcessor = pInfo->si_code > 0;
    if (!t_pEscape || !bFromProcessor) return PassOn(signal, pInfo, pContext);
    // The signal mask is restored here, so that a call that does not fault needs no system call to save it.
    pthread_sigmask(SIG_SETMASK, &static_cast<ucontext_t*>(pContext)->uc_sigmask, nullptr);
    siglongjmp(*t_pEscape, 1);
}

/// Withdraws the handlers at the end, because this library can be unloaded while the process lives on.
class CFaultHandlers {
public:
    CFaultHandlers() {
        struct sigaction action {};
        action.sa_sigaction = OnFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        for (const int signal : FAULT_SIGNALS) sigaction(signal, &action, &g_earlier[signal]);
    }

    ~CFaultHandlers() {
        for (const int signal : FAULT_SIGNALS) {
            struct sigaction current {};
            sigaction(signal, nullptr, &current);
            if (current.sa_sigaction == OnFault) sigaction(signal, &g_earlier[signal], nullptr);
        }
    }
};

}  // namespace

bool RunGuarded(void (*pfnCall)(void*), void* pContext) {
    static const CFaultHandlers handlers;

    sigjmp_buf escape;
    sigjmp_buf* const pOuter = t_pEscape;
    volatile bool bReturned = false;
    if (sigsetjmp(escape, 0) == 0) {
        t_pEscape = &escape;
        try {
            pfnCall(pContext);
            bReturned = true;
        } catch (...) {
        }
    }
    t_pEscape = pOuter;
    return bReturned;
}
