/*
 * Tests whether a stack's display name contains the query by lowering both: the query once when it
 * is set, the name at each match.
 */
#include "items/ItemFilterByName.h"

#include <cctype>

#include "items/ItemStack.h"

namespace {

std::string lowerCase(std::string text) {
    // The cast to unsigned char matters because std::tolower is undefined for negative values
    // other than EOF, and char may be signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

ItemFilterByName::ItemFilterByName(const std::string& query) : query(lowerCase(query)) {}

void ItemFilterByName::setQuery(const std::string& text) {
    query = lowerCase(text);
}

bool ItemFilterByName::matches(const ItemStack& stack) const {
    std::string name = stack.getDisplayName();
    if (!name.empty() && name[0] == '<')
        return false;
    // An empty query is found at position 0, so it matches any name that passed the check above,
    // even an empty one.
    return lowerCase(std::move(name)).find(query) != std::string::npos;
}
