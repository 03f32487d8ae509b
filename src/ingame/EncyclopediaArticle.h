#pragma once
// The "articles" category: the page "articles/<name>" is the asset file
// "encyclopedia/articles/<name>.enc".
#include "ingame/EncyclopediaCategory.h"

class EncyclopediaArticle : public EncyclopediaCategory {
public:
    bool tryLoadPage(const std::string& name, std::ostream& out) override;
};
