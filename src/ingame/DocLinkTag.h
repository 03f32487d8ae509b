#pragma once
// "{link|category/page|caption}": the caption in the link colour; a click on
// it (left button pressed and released over it) opens the page through the
// document view's link handler. Without a handler it is plain text.
#include <functional>
#include <string>

#include "gui/widgets/Label.h"
#include "ingame/DocTagParts.h"

class DocLinkTag : public Label {
public:
    using OpenLink = std::function<void(const std::string& path)>;

    DocLinkTag(const doc_tags::Parts& parts, OpenLink openLink);
    static std::string check(const doc_tags::Parts& parts);

    void onMouseDown(uint8_t button) override;
    void onMouseUp(uint8_t button) override;
    const std::string& getPath() const { return path; }

private:
    std::string path;
    OpenLink openLink;
    bool pressed = false;
};
