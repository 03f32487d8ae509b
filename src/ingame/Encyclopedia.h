#pragma once
// Help pages by path ("<category>/<page>"), loaded from their category on
// first use and kept for the rest of the process. Main thread only.
#include <memory>
#include <string>
#include <unordered_map>

#include "ingame/EncyclopediaCategory.h"

class Encyclopedia {
public:
    // Registers the "articles" category.
    void init();

    // A new T under the name, replacing any category already there.
    template <typename T>
    void registerCategory(const std::string& name) {
        categories[name] = std::make_shared<T>();
    }

    // The page's text, owned by the encyclopedia and valid as long as it;
    // null for a path without "/", an unknown category or a missing page
    // (which is looked for again next time).
    const std::string* tryGetPage(const std::string& path);

private:
    std::unordered_map<std::string, std::shared_ptr<EncyclopediaCategory>> categories;
    std::unordered_map<std::string, std::string> pages;
};

extern Encyclopedia encyclopedia;
