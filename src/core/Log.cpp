/*
 * Messages become single lines in the session's file and on the console, and fatal errors end the
 * process here. The level functions share writeLine, which escapes control bytes and then holds
 * one mutex across both outputs, so lines of different threads do not mix. Before init has opened
 * a file, messages reach the console only. The fatal stops log through the same path, and a
 * thread-local context decides which of the two endings a crash takes.
 */
#include "core/Log.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>

#include "platform/Console.h"

volatile bool running = true;

namespace {

// A function-local static is built on first use, so logging also works from the initializers of
// other globals.
std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

// Separate from the log mutex because it stays locked while Log::error takes that one; sharing a
// single non-recursive mutex would deadlock.
std::mutex crashMutex;

// The text with every byte for which `escape` holds written as \xNN.
template <typename Predicate>
std::string escapeBytes(const std::string& text, Predicate escape) {
    std::string out;
    out.reserve(text.size());
    // The unsigned type matters: as negative chars, bytes from 0x80 up would pass the "below 0x20"
    // tests and index hex out of range. Byte 0x1B comes out as \x1b.
    for (unsigned char c : text) {
        if (escape(c)) {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::ofstream& logFile() {
    static std::ofstream file;
    return file;
}

void writeLine(const char* level, ConsoleColor levelColor, const std::string& rawText) {
    std::string text = Log::sanitize(rawText);
    std::lock_guard<std::mutex> lock(logMutex());
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char timeText[32];
    std::strftime(timeText, sizeof timeText, "%Y-%m-%d %H:%M:%S", &local);

    std::ofstream& file = logFile();
    if (file.is_open()) {
        file << "[Kelmorvane] [" << timeText << "] [" << level << "] " << text << '\n';
        // Flushed for each line, so the log is complete up to the last message even if the process
        // dies abruptly.
        file.flush();
    }
    std::ostream& out = std::cout;
    out << "[" << ConsoleColor::Magenta << "Kelmorvane" << ConsoleColor::Default << "] "
        << "[" << ConsoleColor::Cyan << timeText << ConsoleColor::Default << "] "
        << "[" << levelColor << level << ConsoleColor::Default << "] " << text << '\n';
    out.flush();
}

} // namespace

uint16_t getAttributeForColor(ConsoleColor color) {
    // Indexed by ConsoleColor, whose red and blue bits are swapped against the console's: Red (1)
    // gives 4 and Blue (4) gives 1. Default shares 7 with White.
    static const uint16_t attributes[] = {0, 4, 2, 6, 1, 5, 3, 7, 7};
    int value = static_cast<int>(color);
    if (value < 0 || value > 8) crash("Invalid console color!");
    return attributes[value];
}

std::ostream& operator<<(std::ostream& stream, ConsoleColor color) {
    uint16_t attribute = getAttributeForColor(color);
    // Buffered text has to leave first, or it would appear in the colour set next.
    stream.flush();
    platform::setConsoleAttribute(attribute);
    return stream;
}

namespace Log {

// May be called again: the current file is closed and the new one truncated. If opening fails,
// logging goes on to the console alone.
void init(const std::string& path) {
    std::lock_guard<std::mutex> lock(logMutex());
    std::ofstream& file = logFile();
    if (file.is_open()) file.close();
    file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
}

void debug(std::string text) { writeLine("DEBUG", ConsoleColor::Magenta, text); }
void info(std::string text) { writeLine("INFO", ConsoleColor::Blue, text); }
void warn(std::string text) { writeLine("WARN", ConsoleColor::Yellow, text); }
void error(std::string text) { writeLine("ERROR", ConsoleColor::Red, text); }

void flush() {
    std::lock_guard<std::mutex> lock(logMutex());
    if (logFile().is_open()) logFile().flush();
    std::cout.flush();
}

std::string sanitize(const std::string& text) {
    // Bytes from 0x80 up pass through, so UTF-8 text stays readable.
    return escapeBytes(text, [](unsigned char c) { return (c < 0x20 && c != 0x07) || c == 0x7F; });
}

std::string joinLines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool pendingBreak = false;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
            // The break is only noted; its space is written when the next visible character
            // arrives. A run of breaks thus gives one space, and breaks at the start or end give
            // none.
            pendingBreak = true;
            continue;
        }
        if (pendingBreak) {
            if (c == ' ' || c == '\t') continue;
            if (!out.empty()) out += ' ';
            pendingBreak = false;
        }
        out += c;
    }
    return out;
}

std::string escaped(const std::string& text) {
    return escapeBytes(text, [](unsigned char c) { return c < 0x20 || c > 0x7E || c == '\\'; });
}

std::string excerpt(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    // With limit 4 and a three-byte character at bytes 3 to 5, byte 4 is a continuation byte, so
    // the cut moves back to 3. The note appended below comes on top of the limit.
    size_t cut = limit;
    // Not inside a UTF-8 sequence: back to the byte that begins it (at most
    // three bytes back, which is as long as a sequence can be).
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back) --cut;
    return formatString("$+ [... $+ more bytes]", text.substr(0, cut), text.size() - cut);
}

} // namespace Log

namespace log_crash_context {
thread_local std::string current;
} // namespace log_crash_context

// Contexts nest by replacement: the inner text hides the outer one until the destructor puts it
// back. They must therefore end in reverse order on the thread that made them.
CrashContext::CrashContext(std::string text) : previous(std::move(log_crash_context::current)) {
    log_crash_context::current = std::move(text);
}

CrashContext::~CrashContext() { log_crash_context::current = std::move(previous); }

void crash(std::string text) {
    // Checked before locking, since stopOnBadInput locks crashMutex itself and would otherwise
    // wait for its own thread forever.
    if (!log_crash_context::current.empty()) stopOnBadInput(std::move(text));
    crashMutex.lock(); // never released: exactly one fatal message is logged
    Log::error(formatString("[CRASH] $+", text));
    Log::flush();
    std::abort();
}

void stopOnBadInput(std::string text) {
    crashMutex.lock(); // never released, as in crash
    if (!log_crash_context::current.empty()) text = log_crash_context::current + ": " + text;
    Log::error(text);
    Log::flush();
    // As at an abort, no other thread is waited for and no destructor runs.
    std::_Exit(1);
}

void endGame() { running = false; }

bool isOutputtingToConsole() { return platform::stdoutIsTerminal(); }
