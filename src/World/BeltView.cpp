/*
 * Runs a copy of a belt between reports, so that a running belt need not be reported for its tick
 * alone. advance moves the copy, needsUpdate decides whether it has drifted from the real belt,
 * and the codec carries it with its running flag.
 */
#include "World/BeltView.h"

void BeltView::advance() {
    ++stepCount;
    // One belt step per 6 calls, so an item crosses a block in 48.
    if (stepCount % 6 != 0) return;
    // While the back item stands at the belt's end the copy waits for a report.
    if (!belt.items.empty() &&
        static_cast<int64_t>(static_cast<int32_t>(belt.items.back().pos + belt.tick)) >=
            int64_t(Belt::stepsPerBlock) * belt.length - 1)
        return;
    ++belt.tick;
}

uint8_t BeltView::getSpriteMeta() const {
    // Tick 6, side 1 and running give 8 | 1 | 16 = 25.
    return static_cast<uint8_t>(((belt.tick << 2) & 12) | (belt.side.asNumber() & 3) | (running ? 16 : 0));
}

bool BeltView::needsUpdate(const Belt& other, bool otherRunning) const {
    bool unchanged = (otherRunning || other.tick == belt.tick) && other == belt && otherRunning == running;
    return !unchanged;
}

void SerialCodec<BeltView>::encode(std::vector<uint8_t>& out, const BeltView& view) {
    SerialCodec<Belt>::encode(out, view.belt);
    SerialCodec<bool>::encode(out, view.running);
}

size_t SerialCodec<BeltView>::decode(const uint8_t* data, size_t length, BeltView& view) {
    Belt belt;
    size_t used = SerialCodec<Belt>::decode(data, length, belt);
    bool running = false;
    size_t flag = used ? SerialCodec<bool>::decode(data + used, length - used, running) : 0;
    if (!flag) return 0;
    // The serial form holds no id, so the view keeps its own.
    uint64_t id = view.belt.id;
    view.belt = std::move(belt);
    view.belt.id = id;
    view.running = running;
    return used + flag;
}
