/*
 * Reads page markup into a DocPage in a single pass. parse cuts the text at newlines and feeds
 * each piece to a Reader, which strips the leading markers, classes the line by what follows and
 * splits it into text runs and tags. Line and tag totals are kept in the Reader across the whole
 * page. A false result travels from endPage up through addTag, readText and readLine to parse and
 * stops the reading, whereas lesser problems are recorded and reading goes on.
 */
#include "ingame/DocPage.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

class Reader {
public:
    Reader(DocPage& page, const DocPage::TagCheck& check) : page(page), check(check) {}

    // False once the page has ended early.
    bool readLine(std::string_view text) {
        ++lineNumber;
        if (page.lines.size() == DocPage::maxLines)
            return endPage("the page has more than " + std::to_string(DocPage::maxLines) + " lines");
        DocPage::Line line;
        size_t start = 0;
        while (start < text.size() && (text[start] == '*' || text[start] == '#')) ++start;
        if (start > DocPage::maxMarkers) {
            errorLine(line, "more than " + std::to_string(DocPage::maxMarkers) + " '*' and '#' at its start");
            page.lines.push_back(std::move(line));
            return true;
        }
        line.markers = text.substr(0, start);
        std::string_view rest = text.substr(start);
        if (rest.empty()) {
            line.kind = DocPage::Line::Kind::gap;
        } else if (rest[0] == '@') {
            line.kind = DocPage::Line::Kind::blockTag;
            // On false the half-built line is dropped, since endPage has already added the error
            // line in its place.
            if (!addTag(line, rest.substr(1))) return false;
        } else {
            line.kind = DocPage::Line::Kind::text;
            if (!readText(line, rest)) return false;
        }
        page.lines.push_back(std::move(line));
        return true;
    }

    // An error line in place of the next line and of all after it.
    bool endPage(const std::string& what) {
        // Still zero when parse refuses an overlong text before reading any line; errors count
        // lines from 1.
        if (lineNumber == 0) lineNumber = 1;
        DocPage::Line line;
        errorLine(line, what + "; the rest is not shown");
        page.lines.push_back(std::move(line));
        return false;
    }

private:
    bool readText(DocPage::Line& line, std::string_view text) {
        for (size_t at = 0; at < text.size();) {
            const size_t open = text.find('{', at);
            // Skipped when a tag starts right here, so no empty run is stored. With no further
            // '{', substr clamps the length and takes the rest: "a {b} c" gives "a ", the tag b
            // and " c".
            if (open != at) line.elements.push_back({DocPage::Element::Kind::text, std::string(text.substr(at, open - at)), {}});
            if (open == std::string_view::npos) break;
            const size_t close = text.find('}', open + 1);
            if (close == std::string_view::npos) {
                error("'{' without a closing '}'");
                // The text before the brace is kept, the rest of the line is left out and the next
                // line is read as usual.
                break;
            }
            if (!addTag(line, text.substr(open + 1, close - open - 1))) return false;
            at = close + 1;
        }
        return true;
    }

    bool addTag(DocPage::Line& line, std::string_view body) {
        if (++tags > DocPage::maxTags)
            return endPage("the page has more than " + std::to_string(DocPage::maxTags) + " tags");
        // Counted before splitting, so that a long body is not copied part by part first.
        const size_t parts = static_cast<size_t>(std::count(body.begin(), body.end(), '|')) +
                             (!body.empty() && body.back() != '|');
        // The count agrees with splitParts: "a|b" has one bar plus a last part, making 2, while
        // "a|" makes 1.
        if (parts > DocPage::maxParts) {
            const std::string what = "a tag of more than " + std::to_string(DocPage::maxParts) + " parts";
            error(what);
            line.elements.push_back({DocPage::Element::Kind::error, what, {}});
            return true;
        }
        DocPage::Element tag{DocPage::Element::Kind::tag, {}, DocPage::splitParts(body)};
        // "{}" has no parts and skips the check, which may rely on a name being there. A refused
        // tag is still added to the line.
        if (check && !tag.parts.empty()) {
            if (std::string problem = check(tag.parts); !problem.empty()) error(problem);
        }
        line.elements.push_back(std::move(tag));
        return true;
    }

    void errorLine(DocPage::Line& line, const std::string& what) {
        line.kind = DocPage::Line::Kind::error;
        line.markers.clear();
        line.elements.push_back({DocPage::Element::Kind::error, "Error: " + what, {}});
        error(what);
    }

    void error(const std::string& what) { page.errors.push_back("line " + std::to_string(lineNumber) + ": " + what); }

    DocPage& page;
    const DocPage::TagCheck& check;
    size_t lineNumber = 0;
    size_t tags = 0;
};

} // namespace

std::vector<std::string> DocPage::splitParts(std::string_view body) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < body.size()) {
        const size_t bar = body.find('|', at);
        if (bar == std::string_view::npos) {
            parts.emplace_back(body.substr(at));
            return parts;
        }
        parts.emplace_back(body.substr(at, bar - at));
        at = bar + 1;
    }
    return parts;
}

std::optional<int> DocPage::readCount(std::string_view part) {
    size_t at = 0;
    while (at < part.size() && std::isspace(static_cast<unsigned char>(part[at]))) ++at;
    bool negative = false;
    if (at < part.size() && (part[at] == '+' || part[at] == '-')) negative = part[at++] == '-';
    if (at == part.size() || !std::isdigit(static_cast<unsigned char>(part[at]))) return std::nullopt;
    int64_t value = 0;
    for (; at < part.size() && std::isdigit(static_cast<unsigned char>(part[at])); ++at) {
        value = value * 10 + (part[at] - '0');
        // Testing after each digit keeps value at 2569 or less, so a long run of digits cannot
        // overflow.
        if (value > maxCount) return std::nullopt;
    }
    if (negative || value < 1) return std::nullopt;
    return static_cast<int>(value);
}

DocPage DocPage::parse(std::string_view text, const TagCheck& check) {
    DocPage page;
    Reader reader(page, check);
    if (text.size() > maxBytes) {
        reader.endPage("the page is longer than " + std::to_string(maxBytes) + " bytes");
        return page;
    }
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        if (!reader.readLine(text.substr(at, end - at))) break;
        // Steps over the newline, so a final one adds no line: "a\n" is one line and "a\n\n" is
        // two.
        at = end + 1;
    }
    return page;
}
