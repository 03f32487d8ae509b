/*
 * Prints the held integer; the cast selects the stream's own overload, avoiding recursion.
 */
#include "core/cint.h"

#include <ostream>

std::ostream& operator<<(std::ostream& stream, cint<int> value) { return stream << static_cast<int>(value); }

std::ostream& operator<<(std::ostream& stream, cint<long long> value) {
    return stream << static_cast<long long>(value);
}
