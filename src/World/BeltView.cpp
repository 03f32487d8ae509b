#include "World/BeltView.h"

void BeltView::advance() {
    ++stepCount;
    if (stepCount % 6 != 0) return;
    // While the back item stands at the belt's end the copy waits for a report.
    if (!belt.items.empty() &&
        static_cast<int64_t>(static_cast<int32_t>(belt.items.back().pos + belt.tick)) >=
            int64_t(Belt::stepsPerBlock) * belt.length - 1)
        return;
    ++belt.tick;
}

bool BeltView::needsUpdate(const Belt& other, bool otherRunning) const {
    bool unchanged = (otherRunning || other.tick == belt.tick) && other == belt && otherRunning == running;
    return !unchanged;
}
