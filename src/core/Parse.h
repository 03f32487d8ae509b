#pragma once
// Turning command lines into tokens and tokens into typed arguments.
#include <optional>
#include <string>
#include <vector>

namespace Parse {

// Splits at white space outside quotes; quotes group words and are dropped;
// a backslash makes the next byte literal. Never yields an empty token.
std::vector<std::string> tokenize(const std::string& text);

bool fromString(const std::string& text, int& target);
bool fromString(const std::string& text, std::string& target);
bool fromString(const std::string& text, bool& target);

using TokenIt = std::vector<std::string>::const_iterator;

inline bool fromTokens(TokenIt begin, TokenIt end) { return begin == end; }

// A trailing vector of strings takes every remaining token.
inline bool fromTokens(TokenIt begin, TokenIt end, std::vector<std::string>& rest) {
    rest.insert(rest.end(), begin, end);
    return true;
}

// A trailing optional string takes the last token, or is emptied when none is left.
inline bool fromTokens(TokenIt begin, TokenIt end, std::optional<std::string>& last) {
    if (begin == end) {
        last.reset();
        return true;
    }
    last = *begin;
    return begin + 1 == end;
}

template <typename First, typename... Rest>
bool fromTokens(TokenIt begin, TokenIt end, First& first, Rest&... rest) {
    if (begin == end) return false;
    if (!fromString(*begin, first)) return false;
    return fromTokens(begin + 1, end, rest...);
}

} // namespace Parse

// Removes leading and trailing spaces, tabs, line feeds and carriage returns.
std::string trim(const std::string& text);
