#pragma once
// Pages shown one at a time under a strip of small icon tabs, inside a white
// outline. The chosen tab lives in the runtime state cache under a key (an
// empty key keeps nothing: the first page shows first every time). Every
// page's content is measured, the hidden ones too. Null pages are left out;
// a list left with none draws its empty outline and takes no event.
#include <memory>
#include <string>
#include <initializer_list>
#include <vector>

#include "gui/Widget.h"

class Page;

class TabList : public Widget {
public:
    struct State {
        int current = 0;
    };

    template <typename... Pages>
    explicit TabList(const std::string& stateKey, Page* first, Pages... rest) {
        initState(stateKey);
        addPages(first, rest...);
    }
    template <typename... Pages>
    explicit TabList(Page* first, Pages... rest) : TabList(std::string(), first, rest...) {}
    ~TabList() override;

    // The page shown: the chosen one, or the last when the choice lies
    // beyond; null without pages.
    Page* getCurrentPage() const;

    void onResize(glm::ivec2 newSize) override;
    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override;
    void onMouseMoved(glm::ivec2 pos) override;
    void onMouseUp(uint8_t button) override;
    void onMouseDown(uint8_t button) override;
    void onScroll(int amount) override;
    void getInternalTabOrder(std::vector<Widget*>& order) override;
    // Every page's content, in tab order.
    void forEachChild(const std::function<void(Widget&)>& visit) override;
    const std::vector<Page*>& getPages() const { return pages; }

private:
    void initState(const std::string& key);
    template <typename... Pages>
    void addPages(Pages... given) {
        for (Page* page : std::initializer_list<Page*>{given...})
            if (page) pages.push_back(page);
    }
    size_t currentIndex() const;

    std::vector<Page*> pages;
    std::shared_ptr<State> state;
};
