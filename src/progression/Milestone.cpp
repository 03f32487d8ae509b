#include "progression/Milestone.h"

#include "core/Log.h"

void Milestone::addAchievement(int index) {
    if (index < 0 || index >= 64)
        crash(formatString("Milestone::addAchivement: achievement ID must be less than 64, received $+", index));
    achievementMask |= uint64_t{1} << index;
}
