/*
 * Turns page markup into a column of widgets. DocPage splits the text into lines and elements,
 * buildLine handles a line's markers and kind, buildText wraps running text, and buildElement
 * makes the widget of a single tag. One table, tags(), holds a maker and a check for each tag
 * name; drawing uses the makers and pageErrors uses the checks, so both know the same names.
 */
#include "ingame/DocView.h"

#include <algorithm>

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/Label.h"
#include "ingame/DocColorTag.h"
#include "ingame/DocCombustionGeneratorDiagram.h"
#include "ingame/DocConstructTag.h"
#include "ingame/DocIconTag.h"
#include "ingame/DocItemListTag.h"
#include "ingame/DocItemProcDiagram.h"
#include "ingame/DocItemProcTag.h"
#include "ingame/DocItemTag.h"
#include "ingame/DocLinkTag.h"
#include "ingame/DocMachineTag.h"
#include "ingame/DocOilRefineryDiagram.h"
#include "ingame/DocPotDiagram.h"
#include "ingame/DocSlotTag.h"
#include "ingame/DocSteamGeneratorDiagram.h"
#include "ingame/DocUraniumRefineryDiagram.h"
#include "ingame/TextFormatter.h"

// The fixed arguments are captured by value because the stored maker outlives this call. They
// follow the parts in T's constructor, and the link handler is dropped. Registering a name again
// replaces its earlier entry.
template <typename T, typename... Fixed>
void DocView::registerTag(TagTable& table, const std::string& name, DocPage::TagCheck check, Fixed... fixed) {
    table[name] = {[fixed...](const std::vector<std::string>& parts, const OpenLink&) -> Widget* {
                       return new T(parts, fixed...);
                   },
                   std::move(check)};
}

// The width and the link handler must be set before parse runs, since buildText and buildElement
// read them. A width of -5 becomes 0.
DocView::DocView(int width, const std::string& text, OpenLink openLink)
    : width(std::clamp(width, 0, maxWidth)), openLink(std::move(openLink)) {
    addChildren(parse(text));
}

DocView::~DocView() = default;

// The table is built on the first call and shared by all views afterwards, so a maker must not
// keep anything that belongs to one view; the link handler is passed in at each call instead.
const DocView::TagTable& DocView::tags() {
    static const TagTable table = [] {
        TagTable t;
        // The caption becomes a std::string here so that the stored maker owns its text.
        auto slot = [&t](const char* name, glm::vec4 highlight, const char* caption) {
            registerTag<DocSlotTag>(t, name, &DocSlotTag::check, highlight, std::string(caption));
        };
        registerTag<DocItemTag>(t, "item", &DocItemTag::check);
        registerTag<DocItemTag>(t, "block", &DocItemTag::check);
        registerTag<DocMachineTag>(t, "machine", &DocMachineTag::check);
        slot("fuelSlot", Color::fuelHighlight, "fuel slot");
        slot("inputSlot", Color::inputHighlight, "input slot");
        slot("equipmentSlot", Color::equipmentHighlight, "equipment slot");
        slot("rechargeSlot", Color::rechargeHighlight, "recharge slot");
        // Shares its caption with "drainSlot" below; only the highlight colour tells the two
        // apart.
        slot("energyDrainSlot", Color::rechargeHighlight, "drain slot");
        slot("supplySlot", Color::inputHighlight, "supply slot");
        slot("drainSlot", Color::inputHighlight, "drain slot");
        slot("outputSlot", Color::faded, "output slot");
        slot("upgradeSlot", Color::upgradeHighlight, "upgrade slot");
        slot("oilSlot", Color::oilHighlight, "oil drain slot");
        slot("petrolSlot", Color::petrolHighlight, "petrol collection slot");
        registerTag<DocColorTag>(t, "action", &DocColorTag::check, Color::actionEmphasis);
        registerTag<DocColorTag>(t, "menu", &DocColorTag::check, Color::menuEmphasis);
        registerTag<DocItemProcTag>(t, "itemProc", &DocItemProcTag::check);
        registerTag<DocConstructTag>(t, "manualConstruct", &DocConstructTag::check);
        registerTag<DocConstructTag>(t, "constructTable", &DocConstructTag::check);
        registerTag<DocConstructTag>(t, "engTable", &DocConstructTag::check);
        registerTag<DocSteamGeneratorDiagram>(t, "steamGeneratorDiagram", &DocSteamGeneratorDiagram::check);
        registerTag<DocPotDiagram>(t, "potDiagram", &DocPotDiagram::check);
        registerTag<DocIconTag>(t, "icon", &DocIconTag::check);
        registerTag<DocItemListTag>(t, "itemList", &DocItemListTag::check);
        // Uses the check of the "itemProc" tag, so the page check accepts the same parts for both.
        registerTag<DocItemProcDiagram>(t, "itemProcDiagram", &DocItemProcTag::check);
        registerTag<DocOilRefineryDiagram>(t, "oilRefineryDiagram", &DocOilRefineryDiagram::check);
        registerTag<DocCombustionGeneratorDiagram>(t, "combustionGeneratorDiagram",
                                                   &DocCombustionGeneratorDiagram::check);
        registerTag<DocUraniumRefineryDiagram>(t, "uraniumRefineryDiagram", &DocUraniumRefineryDiagram::check);
        // Entered by hand because registerTag does not pass the link handler on, and a link needs
        // it.
        t["link"] = {[](const std::vector<std::string>& parts, const OpenLink& openLink) -> Widget* {
                         return new DocLinkTag(parts, openLink);
                     },
                     &DocLinkTag::check};
        return t;
    }();
    return table;
}

// The parts must hold at least the tag name, as parts[0] is read without a test.
std::string DocView::checkTag(const std::vector<std::string>& parts) {
    auto kind = tags().find(parts[0]);
    if (kind == tags().end()) return "unknown tag '" + parts[0] + "'";
    return kind->second.check(parts);
}

// Passing checkTag is what has the tags checked; the view's own parse leaves it out and shows
// problems as labels. No widgets are made here.
std::vector<std::string> DocView::pageErrors(std::string_view text) {
    return DocPage::parse(text, &DocView::checkTag).errors;
}

Widget* DocView::parse(const std::string& text) {
    const DocPage page = DocPage::parse(text);
    std::vector<Widget*> column;
    // Each line adds two widgets, itself and the gap below it, so 3 lines need 6 places.
    column.reserve(page.lines.size() * 2);
    for (const DocPage::Line& line : page.lines) {
        column.push_back(buildLine(line, 0, false));
        column.push_back(new Panel({0, 2}, {0, 0, 0, 0}));
    }
    return new Column(std::move(column));
}

// Takes one marker per call and recurses for the rest. '#' turns centring on, while any other
// marker puts a bullet in front and turns it off again for what follows. Markers "*#" therefore
// give a bullet with centred text beside it, and "#*" a bullet with plain text.
Widget* DocView::buildLine(const DocPage::Line& line, size_t marker, bool centred) {
    if (marker < line.markers.size()) {
        if (line.markers[marker] == '#') return buildLine(line, marker + 1, true);
        return new Row(new Label("\u25CF", {1, 1, 1, 1}), buildLine(line, marker + 1, false));
    }
    switch (line.kind) {
    case DocPage::Line::Kind::gap:
        return new Panel({0, 6}, {0, 0, 0, 0});
    // This kind and the error kind show only the first element, so such a line must have one.
    // Centring here does not depend on the markers.
    case DocPage::Line::Kind::blockTag:
        return new Center(buildElement(line.elements.front()));
    case DocPage::Line::Kind::error:
        return buildElement(line.elements.front());
    case DocPage::Line::Kind::text:
        break;
    }
    // The template argument is the container for the wrapped lines, so centring applies to each
    // wrapped line and not to the block as a whole.
    return centred ? buildText<Deck<Column, Center>>(line) : buildText<Column>(line);
}

template <typename Lines>
Widget* DocView::buildText(const DocPage::Line& line) {
    TextFormatter<Lines> formatter(width);
    // Words and tag widgets enter the same formatter in page order, which lets a tag sit in the
    // middle of a sentence.
    for (const DocPage::Element& element : line.elements) {
        if (element.kind == DocPage::Element::Kind::text)
            formatter.addText(element.text);
        else
            formatter.addWidget(buildElement(element));
    }
    return formatter.build();
}

// The order of the tests matters: an error element carries a message and not a tag, and an element
// without parts must become an empty panel before parts[0] is read.
Widget* DocView::buildElement(const DocPage::Element& element) {
    if (element.kind == DocPage::Element::Kind::error) return new Label(element.text, Color::error);
    if (element.parts.empty()) return new Panel({0, 0}, {0, 0, 0, 0});
    auto kind = tags().find(element.parts[0]);
    if (kind == tags().end()) return new Label("Unknown tag: " + element.parts[0], Color::error);
    return kind->second.make(element.parts, openLink);
}
