#pragma once
// Wants the stacks whose display name holds the query, ignoring case
// (byte by byte, so only ASCII letters fold). Names beginning with "<"
// (placeholders such as "<AIR>") never match.
#include <string>

#include "items/ItemFilter.h"

class ItemFilterByName : public ItemFilter {
public:
    explicit ItemFilterByName(const std::string& query = {});
    void setQuery(const std::string& text);
    const std::string& getQuery() const { return query; }
    bool matches(const ItemStack& stack) const override;

private:
    std::string query; // lower case
};
