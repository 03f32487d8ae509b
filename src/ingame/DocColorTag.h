#pragma once
// "{action|text}" and "{menu|text}": the text in the tag's colour, one label
// that is never wrapped.
#include <glm/vec4.hpp>

#include "gui/CompoundWidget.h"
#include "ingame/DocTagParts.h"

class DocColorTag : public CompoundWidget {
public:
    DocColorTag(const doc_tags::Parts& parts, glm::vec4 color);
    static std::string check(const doc_tags::Parts& parts);
};
