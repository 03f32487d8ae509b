#pragma once
// A map: worn, it grants its map level and shows the mini-map.
#include <string>

#include "items/BasicItem.h"
#include "items/IEquipment.h"

class NavItem : public BasicItem, public IEquipment {
public:
    NavItem(std::string name, std::string displayName, std::string icon, IEquipment::MapLevel mapLevel);

    MapLevel getMapLevel() const override { return mapLevel; }
    std::string getGadgetControllerID() const override;
    std::string getEquipmentDesc() const override;

private:
    MapLevel mapLevel;
};
