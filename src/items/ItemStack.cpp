/*
 * Implements a slot's content as a value: a kind, a count and a state record that is copied,
 * compared, destroyed and encoded through the kind. The merge methods build on two steps,
 * moveCountFrom for items that join a stack and swapWith for whole stacks that change places.
 * Since stores find changed slots by the change counter, and release leaves it alone, the callers
 * of release have to move it. Decoding empties the target first and fills it once the entry's name
 * and lengths have been checked.
 */
#include "items/ItemStack.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "core/Log.h"
#include "items/BlockItem.h"
#include "items/ItemRegistry.h"
#include "items/StackDecodeReport.h"
#include "serial/SerialContainers.h"

namespace {

void checkCount(int count) {
    if (count < 0 || count > Item::maxEncodableCount)
        crash(formatString("ItemStack: a count of $+ is outside 0 to $+.", count, Item::maxEncodableCount));
}

} // namespace

ItemStack::ItemStack(Item* kind, int newCount) {
    checkCount(newCount);
    if (kind && newCount > 0) {
        item = kind;
        count = newCount;
    }
}

ItemStack::ItemStack(std::string_view itemName, int newCount) : ItemStack(itemRegistry.getItemByName(itemName), newCount) {}

// A stack without a state copies as one without: no call into the kind, so
// stacks of stateless kinds copy without allocating.
ItemStack::ItemStack(const ItemStack& other) : item(other.item), count(other.count) {
    if (item && other.state)
        item->copyState(*this, other);
    // A kind that attaches the copied state through setStatePtr moves the counter, so it is reset
    // after the copy.
    changeCounter = 0;
}

ItemStack& ItemStack::operator=(const ItemStack& other) {
    // On self-assignment, release would destroy the state that is about to be copied.
    if (this != &other) {
        release();
        item = other.item;
        count = other.count;
        if (item && other.state)
            item->copyState(*this, other);
    }
    ++changeCounter;
    return *this;
}

ItemStack::~ItemStack() {
    if (item && state)
        item->destroyState(state);
}

void ItemStack::release() {
    if (item && state)
        item->destroyState(state);
    item = nullptr;
    count = 0;
    state = nullptr;
}

int ItemStack::getMaxStackSize() const {
    return item ? item->getMaxStackSize() : 0;
}

Block* ItemStack::getBlock() const {
    const BlockItem* blockItem = getItemAs<BlockItem>();
    return blockItem ? blockItem->getBlockInStack(*this) : nullptr;
}

void* ItemStack::getMutableStatePtr() {
    ++changeCounter;
    return state;
}

void ItemStack::setStatePtr(void* newState) {
    state = newState;
    ++changeCounter;
}

void ItemStack::setStackSize(int newCount) {
    checkCount(newCount);
    count = newCount;
    ++changeCounter;
}

bool operator==(const ItemStack& a, const ItemStack& b) {
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return a.item == b.item && a.count == b.count && a.item->isStateEqual(a, b);
}

bool ItemStack::canMergeFrom(const ItemStack& other) const {
    return isEmpty() || item->canMerge(*this, other);
}

// Holding 60 of a maximum of 64, with 10 offered, gives min(10, 4) = 4. An empty stack takes the
// offer whole, whatever the maximum.
int ItemStack::getMaxInsertableFrom(const ItemStack& other) const {
    if (isEmpty())
        return other.count;
    if (!canMergeFrom(other))
        return 0;
    // A stack placed whole may hold more than its kind's maximum: it takes nothing.
    return std::max(0, std::min(other.count, getMaxStackSize() - count));
}

void ItemStack::insertFrom(ItemStack& other) {
    if (isEmpty()) {
        swapWith(other);
        return;
    }
    // Full or unlike stacks stop here because leftMergeFrom would swap them.
    if (count >= getMaxStackSize() || !canMergeFrom(other))
        return;
    leftMergeFrom(other);
}

// The caller makes sure that n is at most other.count and fits here; nothing is checked. This
// stack's state stays as it is, and a source run down to 0 is released so that it keeps no kind or
// state.
void ItemStack::moveCountFrom(ItemStack& other, int n) {
    count += n;
    other.count -= n;
    if (other.count == 0)
        other.release();
    ++changeCounter;
    ++other.changeCounter;
}

void ItemStack::leftMergeFrom(ItemStack& other) {
    if (!isEmpty() && !other.isEmpty() && item->canMerge(*this, other)) {
        int n = std::min(other.count, getMaxStackSize() - count);
        if (n > 0) {
            moveCountFrom(other, n);
            return;
        }
    }
    swapWith(other);
}

void ItemStack::rightMergeFrom(ItemStack& other) {
    if (!isEmpty() && !other.isEmpty()) {
        if (!item->canMerge(*this, other) || count >= getMaxStackSize())
            leftMergeFrom(other);
        else
            moveCountFrom(other, 1);
    } else if (!isEmpty()) {
        // Split: this keeps the smaller half.
        other = *this;
        // A count of 7 leaves 3 here and 4 in other. A count of 1 gives 0 here, so this stack is
        // released and the single item ends up in other.
        int total = count;
        count = total / 2;
        other.count = total - count;
        if (count == 0)
            release();
        ++changeCounter;
        ++other.changeCounter;
    } else if (!other.isEmpty()) {
        // This stack is empty, so leftMergeFrom swaps and the whole stack comes over, even one
        // whose count is above 1.
        if (other.getMaxStackSize() == 1) {
            leftMergeFrom(other);
            return;
        }
        *this = other;
        count = 1;
        if (--other.count == 0)
            other.release();
        ++changeCounter;
        ++other.changeCounter;
    }
}

ItemStack ItemStack::extractOne() {
    ItemStack one;
    one.rightMergeFrom(*this);
    return one;
}

void ItemStack::swapWith(ItemStack& other) {
    ItemStack held(*this);
    *this = other;
    other = held;
}

void ItemStack::onMovedBy(Player& player) const {
    if (item)
        item->onMovedBy(player, *this);
}

std::string ItemStack::getDisplayName() const {
    return item ? item->getDisplayName(*this) : "Empty";
}


std::string ItemStack::trySetOption(const std::string& text) {
    if (isEmpty())
        return "Cannot set options on an empty stack.";
    return item->trySetOption(*this, text);
}

std::optional<ItemStack> ItemStack::fromItemOrBlockName(const std::string& name, int count) {
    // Checked first because the constructors stop the process on a negative count or one above the
    // maximum.
    if (count < 1 || count > Item::maxEncodableCount)
        return std::nullopt;
    // The block item kind names no block by itself: only its blocks are given.
    if (Item* kind = itemRegistry.getItemByName(name); kind && !dynamic_cast<BlockItem*>(kind))
        return ItemStack(kind, count);
    if (Block* block = BlockItem::findBlock(name)) {
        ItemStack stack = BlockItem::makeStack(*block, count);
        if (!stack.isEmpty())
            return stack;
    }
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, const ItemStack& stack) {
    if (stack.isEmpty())
        return out << "<empty>";
    return out << stack.getItem()->getName() << '*' << stack.getStackSize();
}

void SerialCodec<ItemStack>::encode(std::vector<uint8_t>& out, const ItemStack& stack) {
    // Counts stay within 1 to 256 (checked where they are set), so count - 1 fits its byte.
    if (stack.isEmpty()) {
        out.push_back(0);
        return;
    }
    SerialCodec<std::string>::encode(out, stack.item->getName());
    out.push_back(static_cast<uint8_t>(stack.count - 1));
    // The state's length is known only after the kind has written it, so four bytes are held open
    // and filled in below. Their place is kept as an offset, since growing the vector may move its
    // memory. "main:stick" with an empty state takes 11 + 1 + 4 = 16 bytes.
    size_t lengthAt = out.size();
    out.resize(lengthAt + 4);
    stack.item->serializeState(out, stack);
    uint32_t stateLength = static_cast<uint32_t>(out.size() - lengthAt - 4);
    if constexpr (!serial_detail::littleEndian)
        stateLength = serial_detail::byteSwap(stateLength);
    std::memcpy(out.data() + lengthAt, &stateLength, 4);
}

namespace itemstack_codec {
// Stacks nest through their states (a bag's slots, a chip's settings); the
// depth is capped so that crafted bytes cannot exhaust the call stack.
thread_local int decodeDepth = 0;
// Raises the depth for the duration of one decode call; the destructor lowers it again on
// whichever return is taken.
struct DepthGuard {
    DepthGuard() { ++decodeDepth; }
    ~DepthGuard() { --decodeDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};
} // namespace itemstack_codec

size_t SerialCodec<ItemStack>::decode(const uint8_t* data, size_t length, ItemStack& stack) {
    itemstack_codec::DepthGuard depth;
    stack.release();
    ++stack.changeCounter;
    if (length == 0)
        return 0;
    if (data[0] == 0)
        return 1;
    const void* nul = std::memchr(data, 0, length);
    if (!nul)
        return 0;
    size_t nameLength = static_cast<size_t>(static_cast<const uint8_t*>(nul) - data);
    size_t at = nameLength + 1;
    uint32_t stateLength;
    // The name's end lies inside the data, so at is no larger than length and the subtraction
    // cannot wrap. Five bytes must follow: the count and the state length.
    if (length - at < 1 + 4 || !IntSerialCodec<uint32_t>::decode(data + at + 1, 4, stateLength))
        return 0;
    uint8_t countByte = data[at];
    at += 5;
    if (stateLength >= serial_detail::vectorCountLimit || length - at < stateLength)
        return 0;
    size_t used = at + stateLength;

    // An unknown kind is skipped whole, so the entries after it still read.
    Item* kind = itemRegistry.getItemByName(std::string_view(reinterpret_cast<const char*>(data), nameLength));
    if (!kind)
        return used;
    // The outermost stack has depth 1, so depth 4 is read and depth 5 refused.
    if (itemstack_codec::decodeDepth > maxNesting)
        return 0;
    stack.item = kind;
    stack.count = countByte + 1;
    // Kind and count are set first, as the kind receives the stack it fills. A result of 0 means
    // failure even for a state of length 0, and the entry's bytes still count as used.
    if (kind->deserializeState(data + at, stateLength, stack) == 0) {
        StackDecodeReport::warn(formatString("Dropped a stack of '$+': its state could not be read.", kind->getName()));
        stack.release();
    }
    ++stack.changeCounter;
    return used;
}
