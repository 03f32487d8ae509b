#include "platform/RawConsoleInput.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {
constexpr int watchedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int signalCount = sizeof watchedSignals / sizeof watchedSignals[0];

// Only one raw mode is active at a time (the console is a single resource).
struct termios savedMode;
struct sigaction previousActions[signalCount];
volatile sig_atomic_t modeActive = 0;
volatile sig_atomic_t interrupted = 0;

void restoreSignals() {
    for (int i = 0; i < signalCount; ++i) sigaction(watchedSignals[i], &previousActions[i], nullptr);
}

// Async-signal-safe: restore the terminal and the old handlers, then deliver
// the signal again to the old handler once this one returns.
void onSignal(int signal) {
    int savedErrno = errno;
    if (modeActive) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
        modeActive = 0;
        restoreSignals();
    }
    interrupted = 1;
    raise(signal);
    errno = savedErrno;
}
} // namespace

RawConsoleInput::RawConsoleInput() {
    interrupted = 0;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedMode) != 0) return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigfillset(&action.sa_mask); // no other watched signal runs inside the handler
    for (int i = 0; i < signalCount; ++i) {
        sigaction(watchedSignals[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler != SIG_IGN) sigaction(watchedSignals[i], &action, nullptr);
    }
    struct termios raw = savedMode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    modeActive = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
        modeActive = 0;
        restoreSignals();
        return;
    }
    terminal = true;
}

RawConsoleInput::~RawConsoleInput() {
    if (!terminal) return;
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    if (modeActive) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
        modeActive = 0;
        restoreSignals();
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

int RawConsoleInput::readChar() {
    for (;;) {
        if (interrupted) return -1;
        unsigned char c;
        ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got == 1) return c;
        if (got < 0 && errno == EINTR) continue;
        return -1;
    }
}
