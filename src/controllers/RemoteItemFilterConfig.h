#pragma once
// The operations through which a machine panel shows and edits the machine's
// item filter: three commands that run on the host (the filter type, add a
// stack, remove a stack) and a push of the whole settings that runs on the
// client whenever the filter's change count moves. A member of the panels
// of machines that sort by item; it registers its four operations at the
// point where the panel constructs it.
//
// The host takes only what a filter can use: a type from 0 to 2, a stack of
// a registered item, an index inside the list, and a list of at most
// maxStacks stacks whose encoding stays within ItemFilterState's limit. A
// refused command changes nothing; it is answered all the same.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "controllers/Controller.h"
#include "items/ItemFilterConfig.h"

class ItemFilterState;

class RemoteItemFilterConfig {
public:
    // The bound machine's filter, or null while there is none.
    using StateGetter = std::function<ItemFilterState*()>;

    // The most stacks a panel may list: far more than a filter needs, and
    // their settings stay small enough to save and push whole.
    static constexpr size_t maxStacks = 256;

    RemoteItemFilterConfig(Controller* controller, StateGetter getter);
    ~RemoteItemFilterConfig();

    // Host: pushes the settings when the filter changed since the last push
    // (always at the first call).
    void update();

    // Client: the settings last pushed, which the filter panel shows. Host:
    // what was pushed last.
    ItemFilterConfig config;

    // Host: the filter type.
    Controller::Operation<void(FilterType)> setFilterType;
    // Host: appends a stack to the list.
    Controller::Operation<void(ItemStack)> addStack;
    // Host: removes the listed stack at the index; later ones move up.
    Controller::Operation<void(uint32_t)> removeStack;

private:
    std::optional<uint64_t> lastSentKey;
    StateGetter getState;

public:
    // Client: the whole settings.
    Controller::Operation<void(ItemFilterConfig)> showConfig;
};
