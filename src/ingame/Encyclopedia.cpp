/*
 * Splits a page path at its first slash, asks the category for the page and caches the text.
 */
#include "ingame/Encyclopedia.h"

#include <sstream>

#include "ingame/EncyclopediaArticle.h"

Encyclopedia encyclopedia;

void Encyclopedia::init() {
    registerCategory<EncyclopediaArticle>("articles");
}

const std::string* Encyclopedia::tryGetPage(const std::string& path) {
    if (auto cached = pages.find(path); cached != pages.end()) return &cached->second;
    const size_t slash = path.find('/');
    if (slash == std::string::npos) return nullptr;
    auto category = categories.find(path.substr(0, slash));
    if (category == categories.end()) return nullptr;
    std::ostringstream text;
    if (!category->second->tryLoadPage(path.substr(slash + 1), text)) return nullptr;
    // References to unordered_map elements survive rehashing and nothing here erases pages, so
    // pointers handed out earlier stay good.
    return &pages.emplace(path, text.str()).first->second;
}
