#pragma once
// Reading the parts of document tags (the tag name first, then its
// arguments), shared by the tag widgets, which show a placeholder for what
// they cannot read, and by the page check, which names it.
#include <optional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "items/ItemStack.h"

class Material;
class Widget;

namespace doc_tags {

using Parts = std::vector<std::string>;

// "<!!!>" in the error colour.
Widget* errorLabel();

// The item of that name, else the block's item, with the count read from
// the count part (DocPage::readCount); none for an unknown name or an
// unreadable count.
std::optional<ItemStack> stackOf(const std::string& name, const std::string& count);
// The named block's item, one of it; the air block's for an unknown name.
ItemStack blockStack(const std::string& name);
// The material the named block's item is drawn with, else the fallback.
Material& blockIcon(const std::string& name, Material& fallback);

// What is wrong, or an empty text.
std::string partCountProblem(const Parts& parts, bool fits, const char* wanted);
std::string countProblem(const std::string& part);
std::string itemProblem(const std::string& name);
std::string blockProblem(const std::string& name);
std::string stackProblem(const std::string& name, const std::string& count);
// Each pair of parts from `from` on is a stack name and its count.
std::string stackPairsProblem(const Parts& parts, size_t from);

// A read-only slot showing a copy of the stack, in the highlight colour.
Widget* slotOf(const ItemStack& stack, glm::vec4 highlight = {0, 0, 0, 0});
// A machine's icon, a one-pixel gap and its name in white, centred on a row.
Widget* stackHeader(const ItemStack& stack);

} // namespace doc_tags
