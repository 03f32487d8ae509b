#pragma once
// The page markup read into lines, text runs and tag parts, without building
// any widget: the document view builds its tree from this, and a page can be
// checked where there is no window.
//
// The reading is bounded. A text over maxBytes becomes a page of one error
// line; past maxLines lines or maxTags tags the page ends with an error line;
// a line with more than maxMarkers leading "*" and "#" becomes an error line;
// a tag of more than maxParts parts becomes an inline error. Each of these,
// an unclosed "{" and every tag the check refuses is listed in `errors`.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DocPage {
    // One piece of a text line, in reading order.
    struct Element {
        enum class Kind { text, tag, error };
        Kind kind;
        std::string text;               // a plain run, or the message of an error
        std::vector<std::string> parts; // a tag's parts, the name first; none for "{}"
    };
    struct Line {
        enum class Kind { gap, blockTag, text, error };
        // The leading "*" (a bullet) and "#" (centred), outermost first.
        std::string markers;
        Kind kind = Kind::gap;
        // text: runs and tags; blockTag: its tag; error: one error element.
        std::vector<Element> elements;
    };
    // What is wrong with a tag's parts (name first, never empty), or an empty text.
    using TagCheck = std::function<std::string(const std::vector<std::string>& parts)>;

    static constexpr size_t maxBytes = 64 * 1024;
    static constexpr size_t maxLines = 2000;
    static constexpr size_t maxTags = 500;
    static constexpr size_t maxMarkers = 8;
    static constexpr size_t maxParts = 64;
    // The largest count of a stack.
    static constexpr int maxCount = 256;

    // Every tag with parts goes through the check, when one is given.
    static DocPage parse(std::string_view text, const TagCheck& check = nullptr);
    // A tag body split at each "|": an empty body has no parts and a final
    // "|" adds no empty part.
    static std::vector<std::string> splitParts(std::string_view body);
    // A count part read as std::stoi reads it (leading blanks, a sign,
    // digits, anything after them ignored), limited to the counts a stack
    // holds (1 to maxCount); none otherwise.
    static std::optional<int> readCount(std::string_view part);

    std::vector<Line> lines;
    // "line <n>: <what is wrong>", lines counted from 1, in reading order.
    std::vector<std::string> errors;
};
