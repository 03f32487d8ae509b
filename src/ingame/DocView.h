#pragma once
// A text in the page markup laid out as widgets: word-wrapped lines, bullet
// items, centred lines and tag widgets (items, machines, slot captions,
// coloured words, icons, links, recipes, processing steps and machine
// diagrams), each line followed by a 2-pixel gap. The text is read once,
// by DocPage, when the view is built.
//
// Line kinds by their first character: an empty line is a 6-pixel gap; "@"
// centres the tag that fills the rest of the line; "*" puts a bullet before
// the rest; "#" centres each wrapped line of the rest. Inline tags are
// "{name|part|...}"; an unknown name shows "Unknown tag: <name>" in the
// error colour, a known tag with parts it cannot use shows "<!!!>".
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gui/CompoundWidget.h"
#include "ingame/DocPage.h"

class DocView : public CompoundWidget {
public:
    // Called with the page path of a clicked "{link|path|caption}" tag.
    using OpenLink = std::function<void(const std::string& path)>;

    // Wraps the text to the width in GUI pixels (0 to maxWidth). Without a
    // link handler, links show as text that does nothing.
    DocView(int width, const std::string& text, OpenLink openLink = nullptr);
    static constexpr int maxWidth = 4096;
    ~DocView() override;

    // Reads the text as the view does and lists what is wrong with it, one
    // "line <n>: <what>" entry each: unknown tags, tags with unusable parts or
    // naming no item, block or icon, an unclosed "{", and the reading's limits.
    // Needs the item and block registries, no window. Empty for a sound page.
    static std::vector<std::string> pageErrors(std::string_view text);

private:
    struct TagKind {
        std::function<Widget*(const std::vector<std::string>& parts, const OpenLink& openLink)> make;
        DocPage::TagCheck check;
    };
    using TagTable = std::unordered_map<std::string, TagKind>;

    // T made from the parts and copies of the fixed arguments, checked by `check`.
    template <typename T, typename... Fixed>
    static void registerTag(TagTable& table, const std::string& name, DocPage::TagCheck check, Fixed... fixed);
    static const TagTable& tags();
    static std::string checkTag(const std::vector<std::string>& parts);

    Widget* parse(const std::string& text);
    Widget* buildLine(const DocPage::Line& line, size_t marker, bool centred);
    template <typename Lines>
    Widget* buildText(const DocPage::Line& line);
    Widget* buildElement(const DocPage::Element& element);

    int width;
    OpenLink openLink;
};
