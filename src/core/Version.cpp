/*
 * Reads and prints three-part version numbers and holds the number of this build. What the printer
 * writes, the parser reads back to an equal version.
 */
#include "core/Version.h"

#include <sstream>

const Version Version::ofThisBuild{0, 0, 35};

std::optional<Version> Version::fromString(const std::string& text) {
    std::istringstream in(text);
    int numbers[3];
    char dots[2];
    // Reading into int parses digits, where a uint8_t target would take a single character. Spaces
    // before a part are skipped.
    if (!(in >> numbers[0] >> dots[0] >> numbers[1] >> dots[1] >> numbers[2])) return std::nullopt;
    if (dots[0] != '.' || dots[1] != '.') return std::nullopt;
    // Anything after the third number is refused, so "1.2.3b" and "1.2.3 " both fail.
    if (in.peek() != std::char_traits<char>::eof()) return std::nullopt;
    for (int n : numbers)
        if (n < 0 || n > 255) return std::nullopt;
    return Version{static_cast<uint8_t>(numbers[0]), static_cast<uint8_t>(numbers[1]),
                   static_cast<uint8_t>(numbers[2])};
}

std::ostream& operator<<(std::ostream& stream, const Version& version) {
    // Without the casts a uint8_t would print as a character.
    return stream << static_cast<int>(version.major) << '.' << static_cast<int>(version.minor) << '.'
                  << static_cast<int>(version.patch);
}
