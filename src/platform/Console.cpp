#include "platform/Console.h"

#include <unistd.h>

#include <cstdio>

namespace platform {

bool stdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void setConsoleAttribute(uint16_t attribute) {
    if (!stdoutIsTerminal()) return;
    // Attribute bits are blue, green, red; ANSI colour numbers are red, green, blue.
    int ansi = ((attribute & 4) ? 1 : 0) | ((attribute & 2) ? 2 : 0) | ((attribute & 1) ? 4 : 0);
    if ((attribute & 7) == 7) {
        std::fputs("\x1b[0m", stdout);
    } else {
        std::fprintf(stdout, "\x1b[%dm", 30 + ansi);
    }
    std::fflush(stdout);
}

} // namespace platform
