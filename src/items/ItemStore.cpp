/*
 * Holds stacks in numbered slots, with rules on what a slot accepts and a callback chain told of
 * changes. The store's own inserting, setting and extracting change a slot and call notify at
 * once. Changes made through iterators are noticed later: a batch records the slots' change
 * counters when it is made, and flush reports the slots whose counters have moved since. Both ways
 * meet in notify, which also updates the open batches so that one change is not reported twice.
 */
#include "items/ItemStore.h"

#include <algorithm>

#include "core/Log.h"
#include "items/ItemFilter.h"
#include "panels/ExtractionContext.h"
#include "serial/SerialContainers.h"

// Rules -------------------------------------------------------------------------

ItemStore::Rules::Rules(StackPredicate stackPredicate)
    : predicate([p = std::move(stackPredicate)](const ItemStore&, int, const ItemStack& stack) { return p(stack); }) {}

const ItemStore::Rules ItemStore::Rules::any{StackPredicate([](const ItemStack&) { return true; })};
const ItemStore::Rules ItemStore::Rules::none{StackPredicate([](const ItemStack&) { return false; })};
const ItemStore::Rules ItemStore::Rules::empty{StackPredicate([](const ItemStack& stack) { return stack.isEmpty(); })};

const ItemStore::Rules ItemStore::Rules::unique{
    Predicate([](const ItemStore& store, int slot, const ItemStack& stack) {
        for (int other = 0; other < store.getNumSlots(); ++other) {
            const ItemStack& held = store.slots[static_cast<size_t>(other)];
            // Empty slots are left out because an empty stack merges from anything, so one free
            // slot elsewhere would make the rule refuse the stack. The slot itself is left out so
            // that its content may be replaced by its like.
            if (other != slot && !held.isEmpty() && held.canMergeFrom(stack))
                return false;
        }
        return true;
    })};

ItemStore::Rules ItemStore::Rules::itemNamed(std::string name) {
    return StackPredicate([name = std::move(name)](const ItemStack& stack) {
        return !stack.isEmpty() && stack.getItem()->getName() == name;
    });
}

ItemStore::Rules operator!(const ItemStore::Rules& r) {
    return ItemStore::Rules::Predicate(
        [r](const ItemStore& store, int slot, const ItemStack& stack) { return !r(store, slot, stack); });
}

ItemStore::Rules operator&&(const ItemStore::Rules& a, const ItemStore::Rules& b) {
    return ItemStore::Rules::Predicate([a, b](const ItemStore& store, int slot, const ItemStack& stack) {
        return a(store, slot, stack) && b(store, slot, stack);
    });
}

ItemStore::Rules operator||(const ItemStore::Rules& a, const ItemStore::Rules& b) {
    return ItemStore::Rules::Predicate([a, b](const ItemStore& store, int slot, const ItemStack& stack) {
        return a(store, slot, stack) || b(store, slot, stack);
    });
}

// Batches -----------------------------------------------------------------------

ItemStack& ItemStore::UpdateBatch::getMutable(int slot) {
    if (!store->hasSlot(slot))
        crash(formatString("ItemStore: slot $+ of $+ reached through an iterator.", slot, store->getNumSlots()));
    return store->slots[static_cast<size_t>(slot)];
}

void ItemStore::UpdateBatch::flush() {
    for (size_t slot = 0; slot < snapshot.size() && slot < store->slots.size(); ++slot) {
        if (store->slots[slot].key() == snapshot[slot])
            continue;
        store->notify(static_cast<int>(slot));
        // Changes the callback made to this slot are not reported again.
        snapshot[slot] = store->slots[slot].key();
    }
}

void ItemStore::UpdateBatch::settle() {
    for (size_t slot = 0; slot < snapshot.size() && slot < store->slots.size(); ++slot)
        snapshot[slot] = store->slots[slot].key();
}

// The store ---------------------------------------------------------------------

void ItemStore::markReported(size_t slot) {
    for (const std::unique_ptr<UpdateBatch>& batch : batches.all)
        if (batch->holders != 0 && slot < batch->snapshot.size())
            batch->snapshot[slot] = slots[slot].key();
}

void ItemStore::notify(int slot) {
    const auto at = static_cast<size_t>(slot);
    // Done before the callback, so that a change the callback itself makes to the slot still shows
    // up in the other open batches.
    markReported(at);
    onStackUpdated(slot, slots[at]);
}

// A negative size gives a store without slots. The callback starts as one that does nothing, so
// notify and the chaining need no check for a missing one.
ItemStore::ItemStore(int numSlots, Rules rules)
    : slots(static_cast<size_t>(std::max(numSlots, 0))), rules(std::move(rules)), onStackUpdated([](int, const ItemStack&) {}) {}

ItemStack ItemStore::getStackInSlot(int slot) const {
    return hasSlot(slot) ? slots[static_cast<size_t>(slot)] : ItemStack();
}

bool ItemStore::setStackInSlot(int slot, const ItemStack& stack) {
    if (!hasSlot(slot))
        return false;
    // The rules are not consulted here, and the callback runs even when the new stack equals the
    // old one.
    slots[static_cast<size_t>(slot)] = stack;
    notify(slot);
    return true;
}

bool ItemStore::isAllowedStackInSlot(int slot, const ItemStack& stack) const {
    return hasSlot(slot) && rules(*this, slot, stack);
}

ItemStore& ItemStore::withStackUpdatedCallback(Callback callback) {
    // Wraps the earlier callbacks, which run first; the new one sees a change they made to the
    // slot, as both get the same reference.
    onStackUpdated = [previous = std::move(onStackUpdated), callback = std::move(callback)](int slot,
                                                                                          const ItemStack& stack) {
        previous(slot, stack);
        callback(slot, stack);
    };
    return *this;
}

ItemStore::UpdateBatch& ItemStore::makeBatch() {
    // A batch flushing for its last holder stays taken until it is done: a
    // callback reaching slots gets another one.
    UpdateBatch* batch = nullptr;
    for (const std::unique_ptr<UpdateBatch>& kept : batches.all)
        if (kept->holders == 0) {
            batch = kept.get();
            break;
        }
    if (!batch) batch = batches.all.emplace_back(std::unique_ptr<UpdateBatch>(new UpdateBatch())).get();
    batch->store = this;
    batch->snapshot.resize(slots.size());
    for (size_t slot = 0; slot < slots.size(); ++slot)
        batch->snapshot[slot] = slots[slot].key();
    return *batch;
}

ItemStore::iterator ItemStore::at(int slot) {
    return iterator(makeBatch(), hasSlot(slot) ? slot : getNumSlots());
}

ItemStore::iterator ItemStore::begin() {
    return iterator(makeBatch(), 0);
}

ItemStore::iterator ItemStore::end() {
    return iterator(makeBatch(), getNumSlots());
}

void ItemStore::insertStack(ItemStack& stack) {
    for (int slot = 0; slot < getNumSlots() && !stack.isEmpty(); ++slot) {
        ItemStack& held = slots[static_cast<size_t>(slot)];
        // Empty slots wait for the second loop, since this one does not ask the rules.
        if (held.isEmpty() || held.getMaxInsertableFrom(stack) == 0)
            continue;
        ItemStack merged(held);
        merged.insertFrom(stack);
        held = merged;
        notify(slot);
    }
    if (stack.isEmpty())
        return;
    for (int slot = 0; slot < getNumSlots(); ++slot) {
        ItemStack& held = slots[static_cast<size_t>(slot)];
        if (held.isEmpty() && rules(*this, slot, stack)) {
            // What is left goes into one slot whole, with no cut to the kind's maximum. With 10
            // items of a maximum of 64, a slot holding 60 takes 4 and the first empty slot that
            // allows them gets the other 6.
            held = stack;
            notify(slot);
            stack = ItemStack();
            return;
        }
    }
}

bool ItemStore::canInsertStack(const ItemStack& stack) const {
    int left = stack.getStackSize();
    for (const ItemStack& held : slots) {
        if (left == 0)
            break;
        if (held.isEmpty())
            return true;
        // Each slot's room is worked out for the full stack, so it is cut to what is left. For 10
        // items and rooms of 4 and 8: 10 - 4 = 6, then 6 - 6 = 0.
        left -= std::min(left, held.getMaxInsertableFrom(stack));
    }
    return left == 0;
}

int ItemStore::countItems(const ItemStack& like) const {
    int total = 0;
    for (const ItemStack& held : slots)
        if (!held.isEmpty() && like.canMergeFrom(held))
            total += held.getStackSize();
    return total;
}

ItemStack ItemStore::tryExtractItem(const ItemFilter& filter, ExtractionContext& context) {
    uint64_t n = slots.size();
    bool alternating = context.mode == ExtractionContext::Mode::Alternating;
    uint64_t first = alternating ? context.nextSlot : 0;
    for (uint64_t i = 0; i < n; ++i) {
        // In a store of 4 slots, a nextSlot of 3 visits 3, 0, 1, 2; a value too large for this
        // store is folded in by the remainder. A store without slots does not enter the loop, so n
        // is not 0 here.
        size_t slot = static_cast<size_t>((first + i) % n);
        ItemStack& held = slots[slot];
        if (held.isEmpty() || !filter.matches(held))
            continue;
        // The next search starts behind the slot used, at 0 after the last one; a failed search
        // leaves the position alone.
        if (alternating)
            context.nextSlot = static_cast<uint32_t>((slot + 1) % n);
        ItemStack one = held.extractOne();
        notify(static_cast<int>(slot));
        return one;
    }
    return ItemStack();
}

// Encoding ----------------------------------------------------------------------

void SerialCodec<ItemStore>::encode(std::vector<uint8_t>& out, const ItemStore& store) {
    SerialCodec<std::vector<ItemStack>>::encode(out, store.slots);
}

// Reads into a temporary list, so a failure leaves the store as it was. No callback is called from
// here; an open batch finds the changes by their counters.
size_t SerialCodec<ItemStore>::decode(const uint8_t* data, size_t length, ItemStore& store) {
    uint32_t count;
    if (!IntSerialCodec<uint32_t>::decode(data, length, count) || count >= serial_detail::vectorCountLimit)
        return 0;
    // Every stack takes at least one byte; stacks past the store's own
    // slots are read into one scratch stack, so memory stays with the store.
    if (count > length - 4)
        return 0;
    std::vector<ItemStack> read(store.slots.size());
    ItemStack dropped;
    size_t used = 4;
    for (uint32_t k = 0; k < count; ++k) {
        // With 8 slots and 10 entries, entries 8 and 9 land in dropped but still move used
        // forward, so data behind the store can be read from the right place. With fewer entries
        // than slots, the remaining slots become empty.
        ItemStack& target = k < read.size() ? read[k] : dropped;
        if (!serial_detail::decodeNext(data, length, used, target))
            return 0;
    }
    // Assigned, not swapped, so every slot's counter moves on.
    for (size_t slot = 0; slot < read.size(); ++slot)
        store.slots[slot] = read[slot];
    return used;
}
