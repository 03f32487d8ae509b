#pragma once
// The content of one slot: an item kind, a count and, for kinds that need
// it, a per-stack state record owned by the stack but handled through the
// kind. A value type: copies duplicate the state. Every mutation moves the
// stack's change counter, which stores watch to report changed slots.
//
// Counts are 0 (the empty stack) to 256, the most the encoding holds; a
// count outside that range is a programming error and stops the process.
//
// Encoding: 00 for the empty stack; otherwise the item's name and 00, the
// count - 1 in one byte, a u32 length L and the L state bytes.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "items/Item.h"
#include "serial/SerialCodec.h"

class Block;
class GuiPainter;

class ItemStack {
public:
    // The empty stack.
    ItemStack() = default;
    // One item of the kind, no state.
    explicit ItemStack(Item* item) : ItemStack(item, 1) {}
    // `count` items of the kind, no state; a null kind or a count of 0 give
    // the empty stack.
    ItemStack(Item* item, int count);
    // `count` of the item registered under the name (the empty stack when no
    // item has the name). Names come from the program's own tables.
    ItemStack(std::string_view itemName, int count);
    // Same kind, count and state; the new stack's change counter starts at 0.
    ItemStack(const ItemStack& other);
    // Assignment moves this stack's own counter; it never takes the source's.
    ItemStack& operator=(const ItemStack& other);
    ~ItemStack();

    Item* getItem() const { return item; }
    int getStackSize() const { return count; }
    bool isEmpty() const { return count == 0; }
    // The change counter.
    uint64_t key() const { return changeCounter; }
    const void* getConstStatePtr() const { return state; }
    // The kind's largest count, 0 for the empty stack.
    int getMaxStackSize() const;
    // The kind as T (an interface or a kind class), null for the empty stack
    // or another kind.
    template<typename T>
    T* getItemAs() const {
        return item ? dynamic_cast<T*>(item) : nullptr;
    }
    // The block a block item stack stands for, null for any other stack.
    Block* getBlock() const;

    // Each counts as a change of the stack.
    void* getMutableStatePtr();
    // Replaces the state pointer without releasing the old record.
    void setStatePtr(void* newState);
    // 0 to 256; 0 leaves the kind in place (assign the empty stack after it).
    void setStackSize(int newCount);
    void rekey() { ++changeCounter; }

    // A stack without an item equals any stack whose count is 0.
    friend bool operator==(const ItemStack& a, const ItemStack& b);
    bool canMergeFrom(const ItemStack& other) const;

    // Moving items from `other` into this stack.
    int getMaxInsertableFrom(const ItemStack& other) const;
    void insertFrom(ItemStack& other);
    // Moves as many as fit, else swaps the two stacks.
    void leftMergeFrom(ItemStack& other);
    // Moves one item, splits this stack into `other`, or takes one from it.
    void rightMergeFrom(ItemStack& other);
    // One item taken from this stack (the whole stack, state included, for
    // kinds that hold one per stack).
    ItemStack extractOne();
    // One copy and two assignments: both counters move.
    void swapWith(ItemStack& other);

    void onMovedBy(Player& player) const;
    // "Empty" for the empty stack.
    std::string getDisplayName() const;
    // The kind's extra tool-tip lines; defined by the client with the drawing.
    void getExtraToolTipLines(ToolTip& toolTip) const;
    // The slot icon and its count at (x, y). Drawn by the client, which
    // defines this with its item drawing (gui/ItemDrawing).
    void draw(GuiPainter& painter, int x, int y) const;
    std::string trySetOption(const std::string& text);

    // The item of that name, else the block of that name as an item, with
    // `count` items; no value when neither exists, for the block item kind
    // itself ("main:block" names no block) or when the count is not 1 to
    // 256 (counts typed by people are refused, not cut).
    static std::optional<ItemStack> fromItemOrBlockName(const std::string& name, int count);

private:
    // Releases the state through the kind and becomes the empty stack,
    // without moving the counter.
    void release();
    void moveCountFrom(ItemStack& other, int n);

    friend struct SerialCodec<ItemStack>;

    Item* item = nullptr;
    int count = 0;
    void* state = nullptr;
    uint64_t changeCounter = 0;
};

// "<empty>", or the item's name, "*" and the count.
std::ostream& operator<<(std::ostream& out, const ItemStack& stack);

template<>
struct SerialCodec<ItemStack> {
    static constexpr size_t minSize = 1;
    // How deep stacks may sit inside the states of other stacks (a stack in
    // a bag is at depth 2); a deeper stack fails the whole entry.
    static constexpr int maxNesting = 4;

    static void encode(std::vector<uint8_t>& out, const ItemStack& stack);
    // The empty stack and 0 for an empty, truncated or malformed entry. An
    // entry naming no registered item, or whose state its kind cannot
    // decode, is skipped: the empty stack and all its bytes used.
    static size_t decode(const uint8_t* data, size_t length, ItemStack& stack);
};
