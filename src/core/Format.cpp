/*
 * Copies literal text and turns "$$" into one dollar sign until a pair needs an argument.
 */
#include "core/Format.h"

namespace formatDetail {

char nextPlaceholder(std::ostream& stream, const char*& fmt, const char* resumeFrom) {
    for (;;) {
        const char* dollar = std::strchr(fmt, '$');
        if (!dollar) return 0;
        stream.write(fmt, dollar - fmt);
        char next = dollar[1];
        if (next == '$') {
            stream << '$';
            fmt = dollar + 2;
            // The error text now starts after the pair: "a$$b$x" crashes quoting "b$x".
            resumeFrom = fmt;
            continue;
        }
        if (next == '+' || next == '*') {
            fmt = dollar + 2;
            return next;
        }
        crash(std::string("formatStream: Invalid format string: ") + resumeFrom);
    }
}

} // namespace formatDetail
