#pragma once
// Pages shown one at a time: a list of categories (icon and title) on the
// left, the chosen page's content on the right, the width split 1 : 3 but
// the list never narrower than its titles. The chosen index lives in the
// runtime state cache under a key, so a view built again opens on the page
// chosen last.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/Row.h"

class Page;

class CategoryView : public Row {
public:
    struct State {
        uint64_t selected = 0;
    };

    template <typename... Pages>
    explicit CategoryView(const std::string& stateKey, Pages... pages) : CategoryView(stateKey, std::vector<Page*>{pages...}) {}
    // A stored index beyond the pages (chosen in a view with more pages under
    // the same key) is brought to the last page, so list and content agree.
    CategoryView(const std::string& stateKey, std::vector<Page*> pages);
    ~CategoryView() override;

    size_t getShownIndex() const;
    Page* getShownPage() const { return pages[getShownIndex()]; }

private:
    std::vector<Page*> pages;
    std::vector<uint64_t> pageIndices;
    std::shared_ptr<State> state;
};
