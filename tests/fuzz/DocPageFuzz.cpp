// libFuzzer target of the page markup reader: any bytes are read within the
// reader's bounds, and every count part is read or refused within the stack
// range. Built and run by tests/fuzz/run-doc-page-fuzz, outside the test suite.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ingame/DocPage.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t checked = 0;
    const DocPage page = DocPage::parse(text, [&](const std::vector<std::string>& parts) {
        require(!parts.empty() && parts.size() <= DocPage::maxParts);
        ++checked;
        for (const std::string& part : parts) {
            require(part.find('|') == std::string::npos);
            if (auto count = DocPage::readCount(part)) require(*count >= 1 && *count <= DocPage::maxCount);
        }
        return parts.size() % 3 == 0 ? std::string("refused") : std::string();
    });
    require(page.lines.size() <= DocPage::maxLines + 1);
    require(checked <= DocPage::maxTags);
    size_t tags = 0, bytes = 0;
    for (const DocPage::Line& line : page.lines) {
        require(line.markers.size() <= DocPage::maxMarkers);
        if (line.kind == DocPage::Line::Kind::blockTag || line.kind == DocPage::Line::Kind::error)
            require(line.elements.size() == 1);
        for (const DocPage::Element& element : line.elements) {
            require(element.text.find('\n') == std::string::npos);
            if (element.kind == DocPage::Element::Kind::tag) ++tags;
            if (element.kind == DocPage::Element::Kind::text) bytes += element.text.size();
        }
    }
    require(tags <= DocPage::maxTags);
    // Text runs are pieces of the page, each copied once.
    require(size > DocPage::maxBytes || bytes <= size);
    return 0;
}
