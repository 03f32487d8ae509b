#include "blocks/kinds/Stairs.h"

Stairs::Stairs(std::string name, SpriteBlock& base)
    : SpriteBlock(std::move(name), base.getDisplayName() + " Stairs", base.getHardness(),
                  std::vector<std::string>{"entryWest", "entryEast", "entrySouth", "entryNorth"}),
      base(base) {}
