#pragma once
// One logging facility: four levels, one line per message, to the session's
// log file and, coloured, to the console. Also the fatal stop and the
// process-wide running flag.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "core/Format.h"

enum class ConsoleColor : int {
    Black = 0,
    Red = 1,
    Green = 2,
    Yellow = 3,
    Blue = 4,
    Magenta = 5,
    Cyan = 6,
    White = 7,
    Default = 8,
};

// The Windows console attribute of a colour (bits: 1 blue, 2 green, 4 red).
uint16_t getAttributeForColor(ConsoleColor color);
// Flushes the stream, then switches the colour of standard output.
std::ostream& operator<<(std::ostream& stream, ConsoleColor color);

namespace Log {
void init(const std::string& path);
void debug(std::string text);
void info(std::string text);
void warn(std::string text);
void error(std::string text);
void flush();
// Text from outside (names, chat, file contents) must not forge lines or send
// terminal escapes: control bytes other than the 0x07 colour code (line
// breaks included) are written as \xNN, so every message is one line.
std::string sanitize(const std::string& text);
// A text of several lines (a message meant for a screen) as one log line
// shows it: each line break (\n, \r\n or \r) and the blanks around it
// become one space; other control bytes are left to sanitize.
std::string joinLines(const std::string& text);
// Text from outside as a log line shows it: at most its first `limit` bytes,
// cut where a character begins, and then how many bytes were left out.
std::string excerpt(const std::string& text, size_t limit = 512);
// A name read from a file as a message shows it: every byte but printable
// ASCII, and the backslash, as \xNN, so that a garbled name reads as stored.
std::string escaped(const std::string& text);
} // namespace Log

[[noreturn]] void crash(std::string text);
// The stop for an input the process cannot go on with (a damaged file read
// at start, a broken asset script): the text as an error line, then exit
// code 1, as for a start refused. Not an abort: the program is not at fault.
[[noreturn]] void stopOnBadInput(std::string text);

// While one lives, a fatal stop on its thread is blamed on the input it
// names: `crash` ends as stopOnBadInput does, and the line of either reads
// "<context>: <text>". For work whose failures deep inside (a damaged file
// read at start) would otherwise neither say which file it was nor end with
// the exit code of a refused input.
class CrashContext {
public:
    explicit CrashContext(std::string text);
    ~CrashContext();
    CrashContext(const CrashContext&) = delete;
    CrashContext& operator=(const CrashContext&) = delete;

private:
    std::string previous;
};
void endGame();
bool isOutputtingToConsole();

extern volatile bool running;
