/*
 * Turns a fixed table of titles and asset names into a screen of text pages. The constructor walks
 * the table in order and makeFilePage reads each file on the spot, so all the texts are loaded
 * before the screen is first shown. To add a page, add an entry to the table; nothing else depends
 * on their number.
 */
#include "screens/CreditsDisplay.h"

#include <fstream>

#include "core/AssetManager.h"
#include "gui/CategoryView.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Form.h"
#include "gui/Margin.h"
#include "gui/Page.h"
#include "gui/ScrollPanel.h"
#include "gui/widgets/BackButton.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/Label.h"
#include "render/Material.h"

namespace {

// The client is built on SDL2 (platform/Sdl.h), so its page is SDL2's; compressed data goes through
// libdeflate, which writes the zlib format.
const CreditsDisplay::PageSource creditsPageSources[] = {
    {"Credits", "credits/credits.txt"},
    {"GLSL-FXAA License", "credits/glsl-fxaa-license.txt"},
    {"Crypto++ License", "credits/cryptopp-license.txt"},
    {"Lua License", "credits/lua-license.txt"},
    {"SDL2 License", "credits/sdl2-license.txt"},
    {"OpenAL Soft License", "credits/openal-license.txt"},
    {"zlib License", "credits/zlib-license.txt"},
    {"libdeflate License", "credits/libdeflate-license.txt"},
    {"fmt License", "credits/fmt-license.txt"},
};

} // namespace

// The span points into a static table, so callers may keep it and have nothing to free.
std::span<const CreditsDisplay::PageSource> CreditsDisplay::pageSources() { return creditsPageSources; }

CreditsDisplay::CreditsDisplay() {
    std::vector<Page*> pages;
    for (const PageSource& page : creditsPageSources)
        pages.push_back(new Page(Material::heart, page.title, makeFilePage(page.asset)));
    Widget* form = Form::buildForm(new IconText(Material::heart, "Credits & Acknowledgements", {1, 1, 1, 1}),
                                   new CategoryView("/credits/category-view", pages), Layout::WithProportion<1>{},
                                   new Center(new BackButton("Back")));
    setWidget(new Margin<10, 10, 10, 10>(form));
}

CreditsDisplay::~CreditsDisplay() = default;

Widget* CreditsDisplay::makeFilePage(const std::string& name) {
    std::string path = assets.resolve(name);
    // Opened as binary so that line ends arrive the same on every platform and the loop below
    // deals with them.
    std::ifstream file(path, std::ios::binary);
    // An unreadable file costs only its own page: the label takes the place of the text and the
    // other pages are still built.
    if (!file) return new Label("Could not open file: " + path, Color::error);
    // Lines may end in CR LF where the file was edited elsewhere.
    std::string text;
    // For "a\r\nb" the first pass reads "a\r", drops the CR and adds a line feed. The second reads
    // "b" and reaches the end of the file, so nothing is added and the text is "a\nb". A line feed
    // at the end of the file is kept, as the end is not reached until the next read.
    for (std::string line; std::getline(file, line);) {
        // The empty test must come first, as back() on an empty string is undefined.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text += line;
        if (!file.eof()) text += '\n';
    }
    return new ScrollPanel(1, new Label(text, {1, 1, 1, 1}));
}
