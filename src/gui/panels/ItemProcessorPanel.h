#pragma once
// The panel of an item-processing machine beside the player's inventory:
// its recharge, input, output and upgrade slots with the progress and the
// battery gauge, the browser of what it makes, its data outputs, the
// configuration page and its help.
#include <string>

#include "machines/MItemProcessor.h"

template <typename M>
class ItemProcessorController;
class Widget;

template <typename M>
class ItemProcessorPanel {
public:
    static Widget* getRightPanel(ItemProcessorController<M>& controller);

private:
    static Widget* makeGeneralPage(ItemProcessorController<M>& controller);
    static Widget* makeTriggerSetter(ItemProcessorController<M>& controller, const std::string& text,
                                     MItemProcessor::Trigger trigger);
    static Widget* makeUpgradeSlot(ItemProcessorController<M>& controller, int index);
};

class MElectricFurnace;
class MMacerator;
extern template class ItemProcessorPanel<MElectricFurnace>;
extern template class ItemProcessorPanel<MMacerator>;
