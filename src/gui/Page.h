#pragma once
// One page of a tabbed or categorised view: its icon, title and content
// (owned by the page).
#include <string>

class Material;
class Widget;

class Page {
public:
    Page(Material& icon, std::string title, Widget* content) : icon(&icon), title(std::move(title)), content(content) {}
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    virtual ~Page();

    Material* icon;
    std::string title;
    Widget* content;
};
