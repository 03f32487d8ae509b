#pragma once
// The right-hand part of the item extractor's panel: the title with the
// switch and the tabs (filters with the mode and the store, data inputs,
// settings).
class ItemExtractorController;
class Widget;

class ItemExtractorPanel {
public:
    static Widget* build(ItemExtractorController& controller);
    // The filter, over the slot choice ("FROM:") and the store ("IN:").
    static Widget* makeFilterTab(ItemExtractorController& controller);
};
