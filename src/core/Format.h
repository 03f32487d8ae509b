#pragma once
// The "$+" message formatter: "$+" writes the current argument and moves on,
// "$*" writes it without moving on, "$$" writes one dollar sign. Once the
// arguments are used up the rest of the text is written unchanged.
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>

[[noreturn]] void crash(std::string text);

namespace formatDetail {
// Writes text up to the next dollar pair that shows an argument and returns
// the character after the dollar ('+' or '*'), with fmt advanced past the
// pair; crashes on an invalid pair. Returns 0 when no such pair remains, with
// fmt at the rest of the text, which the caller writes as one insertion.
char nextPlaceholder(std::ostream& stream, const char*& fmt, const char* resumeFrom);
} // namespace formatDetail

inline void formatStream(std::ostream& stream, const char* fmt) {
    stream << fmt;
}

template <typename T, typename... Rest>
void formatStream(std::ostream& stream, const char* fmt, T arg, Rest... rest) {
    const char* resumeFrom = fmt;
    for (;;) {
        char kind = formatDetail::nextPlaceholder(stream, fmt, resumeFrom);
        if (kind == 0) {
            stream << fmt;
            return;
        }
        if constexpr (std::is_same_v<T, unsigned char> || std::is_same_v<T, signed char>) {
            stream << static_cast<int>(arg);
        } else {
            stream << arg;
        }
        if (kind == '+') {
            formatStream(stream, fmt, rest...);
            return;
        }
        resumeFrom = fmt;
    }
}

template <typename... Args>
std::string formatString(const char* fmt, Args... args) {
    if constexpr (sizeof...(Args) == 0) {
        return std::string(fmt);
    } else {
        std::ostringstream stream;
        formatStream(stream, fmt, args...);
        return std::move(stream).str();
    }
}
