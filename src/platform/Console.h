#pragma once
// Console output on a POSIX terminal: colours as ANSI escape codes, written
// only when standard output is a terminal.
#include <cstdint>

namespace platform {
bool stdoutIsTerminal();
// Sets the colour of standard output from a Windows-style attribute
// (bits: 1 blue, 2 green, 4 red, 7 the default grey).
void setConsoleAttribute(uint16_t attribute);
} // namespace platform
