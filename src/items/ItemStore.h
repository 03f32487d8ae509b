#pragma once
// A fixed number of item slots with one acceptance rule for all of them and
// a stack-updated callback that tells the owner which slots changed: at once
// for direct slot operations, and in batches for slots reached through the
// mutable iterators (each batch compares the slots' change counters against
// its snapshot when it is flushed or released). Each change is reported
// once: a slot reported brings every live batch's snapshot of it up to date.
//
// Slot indices may come from a peer or a file: the slot operations answer
// a missing slot cleanly (an empty stack, false, the end iterator).
//
// Encoding: u32 slot count, then each slot's stack. Decoding keeps the
// store's own slot count (extra stacks are read and dropped, missing ones
// are empty) and fires no callback.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "items/ItemStack.h"

class ItemFilter;
struct ExtractionContext;

class ItemStore {
public:
    using Callback = std::function<void(int slot, const ItemStack& stack)>;

    // Which stacks a slot accepts.
    class Rules {
    public:
        using Predicate = std::function<bool(const ItemStore& store, int slot, const ItemStack& stack)>;
        using StackPredicate = std::function<bool(const ItemStack& stack)>;

        Rules(Predicate predicate) : predicate(std::move(predicate)) {}
        Rules(StackPredicate predicate);

        bool operator()(const ItemStore& store, int slot, const ItemStack& stack) const {
            return predicate(store, slot, stack);
        }

        // Everything; nothing (not even the empty stack); only the empty stack.
        static const Rules any, none, empty;
        // Anything unless another slot holds a stack that merges it.
        static const Rules unique;
        // Stacks of the item of that name.
        static Rules itemNamed(std::string name);
        // Stacks whose kind is a T (an item interface or kind class).
        template<typename T>
        static Rules itemExtends() {
            return StackPredicate([](const ItemStack& stack) { return stack.getItemAs<T>() != nullptr; });
        }

        // b is asked only when a has not decided.
        friend Rules operator!(const Rules& r);
        friend Rules operator&&(const Rules& a, const Rules& b);
        friend Rules operator||(const Rules& a, const Rules& b);

    private:
        Predicate predicate;
    };

    // The snapshot of one batch of changes. The store keeps its batches and
    // hands a released one out again, so that reaching a slot allocates
    // nothing once the store has as many batches as are ever live at once.
    class UpdateBatch {
    public:
        UpdateBatch(const UpdateBatch&) = delete;
        UpdateBatch& operator=(const UpdateBatch&) = delete;

        // The slot must exist.
        ItemStack& getMutable(int slot);
        // Calls the callback once for every slot changed since the snapshot.
        void flush();
        // Takes the slots as they are now as reported, calling nothing.
        void settle();

    private:
        friend class ItemStore;

        UpdateBatch() = default;
        void hold() { ++holders; }
        // The last holder flushes, and only then is the batch free again.
        void release() {
            if (holders == 1) flush();
            --holders;
        }

        ItemStore* store = nullptr;
        std::vector<uint64_t> snapshot;
        // Iterators sharing the batch; 0 while the store keeps it spare.
        uint32_t holders = 0;
    };

    // Reaches slots for writing; copies share one batch, which flushes when
    // the last of them goes away. The store must outlive it.
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ItemStack;
        using difference_type = std::ptrdiff_t;
        using pointer = ItemStack*;
        using reference = ItemStack&;

        iterator(const iterator& other) : batch(other.batch), slot(other.slot) { batch->hold(); }
        iterator& operator=(const iterator& other) {
            other.batch->hold();
            batch->release();
            batch = other.batch;
            slot = other.slot;
            return *this;
        }
        ~iterator() { batch->release(); }

        ItemStack& operator*() const { return batch->getMutable(slot); }
        ItemStack* operator->() const { return &batch->getMutable(slot); }
        iterator& operator++() {
            ++slot;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++slot;
            return before;
        }
        // Compares the slots only.
        friend bool operator==(const iterator& a, const iterator& b) { return a.slot == b.slot; }
        int slotIndex() const { return slot; }
        void flush() { batch->flush(); }
        // The batch takes the store as it is now: what changed without a
        // report (a decoded record) is not reported by it.
        void settle() { batch->settle(); }

    private:
        friend class ItemStore;

        // Takes the batch's first holding.
        iterator(UpdateBatch& batch, int slot) : batch(&batch), slot(slot) { batch.hold(); }

        UpdateBatch* batch;
        int slot;
    };
    using const_iterator = std::vector<ItemStack>::const_iterator;

    ItemStore(int numSlots, Rules rules);

    int getNumSlots() const { return static_cast<int>(slots.size()); }
    bool hasSlot(int slot) const { return slot >= 0 && slot < getNumSlots(); }
    // A copy of the slot; the empty stack for a missing slot.
    ItemStack getStackInSlot(int slot) const;
    // Assigns the slot and calls the callback; the rule is not asked. False
    // (nothing changes) for a missing slot.
    bool setStackInSlot(int slot, const ItemStack& stack);
    // The rule's answer; false for a missing slot.
    bool isAllowedStackInSlot(int slot, const ItemStack& stack) const;
    // The new callback runs after the ones added before it.
    ItemStore& withStackUpdatedCallback(Callback callback);

    // Each makes a batch of its own; `at` of a missing slot is `end`.
    iterator at(int slot);
    iterator begin();
    iterator end();
    const_iterator begin() const { return slots.begin(); }
    const_iterator end() const { return slots.end(); }
    const_iterator cbegin() const { return slots.cbegin(); }
    const_iterator cend() const { return slots.cend(); }

    // Merges into the non-empty slots, then places the rest whole in the
    // first empty slot whose rule accepts it; what does not fit stays in
    // `stack`. Only the slots that took items are reported.
    void insertStack(ItemStack& stack);
    // Whether the whole stack would fit (the rules are not asked).
    bool canInsertStack(const ItemStack& stack) const;
    // The items in the slots `like` merges from.
    int countItems(const ItemStack& like) const;
    // One item of the first slot (from the context's cursor in alternating
    // mode) whose stack the filter wants, or the empty stack.
    ItemStack tryExtractItem(const ItemFilter& filter, ExtractionContext& context);

    // Same number of slots and equal stacks.
    friend bool operator==(const ItemStore& a, const ItemStore& b) { return a.slots == b.slots; }

private:
    friend struct SerialCodec<ItemStore>;

    // A free batch of the store's, its snapshot taken.
    UpdateBatch& makeBatch();
    // Reports the slot; every live batch takes it as reported, so that a
    // change is told once however many batches saw it.
    void notify(int slot);
    // Every live batch takes the slot as it is now as reported.
    void markReported(size_t slot);

    // The store's batches, live or spare. A copy of the store starts without
    // any: its batches would name the other store.
    struct Batches {
        std::vector<std::unique_ptr<UpdateBatch>> all;
        Batches() = default;
        Batches(const Batches&) {}
        Batches& operator=(const Batches&) { return *this; }
    };

    std::vector<ItemStack> slots;
    Rules rules;
    Callback onStackUpdated;
    Batches batches;
};

template<>
struct SerialCodec<ItemStore> {
    static constexpr size_t minSize = 4;
    static void encode(std::vector<uint8_t>& out, const ItemStore& store);
    // 0, the store unchanged, for a broken entry.
    static size_t decode(const uint8_t* data, size_t length, ItemStore& store);
};
