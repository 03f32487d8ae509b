/*
 * One pass over a command line yields tokens, and each token is then converted to a typed value. A
 * fromString that returns false has left its target unchanged, and fromTokens in the header stops
 * at the first such failure.
 */
#include "core/Parse.h"

#include <climits>
#include <sstream>

namespace Parse {

std::vector<std::string> tokenize(const std::string& text) {
    std::vector<std::string> tokens;
    std::string token;
    char openQuote = 0;
    bool escape = false;
    for (char c : text) {
        // Tested before quotes, so a backslash also works inside them; one at the very end of the
        // text is dropped.
        if (escape) {
            token += c;
            escape = false;
        } else if (c == '"' || c == '\'') {
            if (openQuote == c) {
                openQuote = 0;
            } else if (openQuote == 0) {
                openQuote = c;
            } else {
                // The other kind of quote is ordinary text inside an open pair, so "it's" in
                // double quotes keeps its apostrophe.
                token += c;
            }
        } else if (c == '\\') {
            escape = true;
        } else if (openQuote == 0 && (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')) {
            if (!token.empty()) {
                tokens.push_back(std::move(token));
                token.clear();
            }
        } else {
            token += c;
        }
    }
    // An unclosed quote is no error: the rest of the text becomes the last token.
    if (!token.empty()) tokens.push_back(std::move(token));
    return tokens;
}

bool fromString(const std::string& text, int& target) {
    if (text.empty()) return false;
    std::istringstream in(text);
    // Read wider than int, so that values outside its range can be refused below.
    long long value;
    if (!(in >> value)) return false;
    // Anything after the number refuses the whole token, as in "12x" or "12 ".
    if (in.peek() != std::char_traits<char>::eof()) return false;
    if (value < INT_MIN || value > INT_MAX) return false;
    target = static_cast<int>(value);
    return true;
}

bool fromString(const std::string& text, std::string& target) {
    target = text;
    return true;
}

bool fromString(const std::string& text, bool& target) {
    if (text == "on" || text == "true" || text == "yes") {
        target = true;
        return true;
    }
    if (text == "off" || text == "false" || text == "no") {
        target = false;
        return true;
    }
    return false;
}

} // namespace Parse

std::string trim(const std::string& text) {
    const char* blanks = " \t\n\r";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}
