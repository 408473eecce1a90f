/*
 * Preloaded into 32-bit Linux processes run by qemu's user-mode emulator.
 *
 * Wine tells a page fault (an access violation, or a thread stack that needs
 * to grow) from other faults by the trap number the kernel puts in the signal
 * context. qemu-user leaves that number at -1, so Wine would turn every page
 * fault into an "illegal instruction" and kill the program. This shim wraps
 * the fault handlers Wine installs and fills in the trap number the kernel
 * would have given, derived from the signal and its code.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <ucontext.h>

typedef void (*InfoHandler)(int, siginfo_t*, void*);
typedef int (*SigactionFn)(int, const struct sigaction*, struct sigaction*);

enum { kMaxSignal = 65 };
static InfoHandler wrapped[kMaxSignal];

/* x86 exception vectors, as the kernel reports them. */
static int TrapNumberFor(int sig, int code) {
    switch (sig) {
        case SIGSEGV:
            return code == SI_KERNEL ? 13 /* #GP */ : 14 /* #PF */;
        case SIGBUS:
            return 14;
        case SIGILL:
            return 6; /* #UD */
        case SIGFPE:
            return (code == FPE_INTDIV || code == FPE_INTOVF) ? 0 /* #DE */ : 16 /* #MF */;
        case SIGTRAP:
            return code == TRAP_TRACE ? 1 /* #DB */ : 3 /* #BP */;
        default:
            return -1;
    }
}

static void FillTrapNumber(int sig, siginfo_t* info, void* context) {
    ucontext_t* uc = context;
    if (uc->uc_mcontext.gregs[REG_TRAPNO] == -1) {
        uc->uc_mcontext.gregs[REG_TRAPNO] = TrapNumberFor(sig, info->si_code);
    }
    wrapped[sig](sig, info, context);
}

int sigaction(int sig, const struct sigaction* action, struct sigaction* old) {
    static SigactionFn real;
    if (!real) {
        real = (SigactionFn)dlsym(RTLD_NEXT, "sigaction");
    }
    if (action && sig > 0 && sig < kMaxSignal && (action->sa_flags & SA_SIGINFO) &&
        TrapNumberFor(sig, 0) != -1 && action->sa_sigaction != FillTrapNumber) {
        struct sigaction patched = *action;
        wrapped[sig] = action->sa_sigaction;
        patched.sa_sigaction = FillTrapNumber;
        return real(sig, &patched, old);
    }
    return real(sig, action, old);
}
