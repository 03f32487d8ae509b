/*
 * Wires two editing widgets to one remote filter config: they read its current settings directly,
 * and their callbacks turn each edit into a call on it.
 */
#include "ingame/ItemFilterConfigPanel.h"

#include "controllers/RemoteItemFilterConfig.h"
#include "gui/Column.h"
#include "gui/Panel.h"
#include "gui/widgets/EnumSelector.h"
#include "gui/widgets/ItemListSelector.h"

ItemFilterConfigPanel::ItemFilterConfigPanel(RemoteItemFilterConfig& config, std::string_view allLabel,
                                             std::string_view onlyLabel, std::string_view allButLabel) {
    // The callbacks keep this pointer, so the config must outlive the panel.
    RemoteItemFilterConfig* remote = &config;
    // The callback gets no value: it reads the type back from the same variable the selector was
    // given.
    auto* type = new EnumSelector<FilterType>(
        config.config.type,
        {{FilterType::All, allLabel}, {FilterType::Only, onlyLabel}, {FilterType::AllExcept, allButLabel}},
        [remote] { remote->setFilterType(remote->config.type); });
    auto* list = new ItemListSelector(
        config.config.stacks, [remote](const ItemStack& stack) { remote->addStack(stack); },
        [remote](int index) { remote->removeStack(static_cast<uint32_t>(index)); });
    addChildren(new Column(new Panel(glm::ivec2(150, 0), glm::vec4(0.0f)), type, WithProportion<1>{}, list));
}

ItemFilterConfigPanel::~ItemFilterConfigPanel() = default;
