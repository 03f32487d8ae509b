/*
 * Owns the milestones and answers lookups by id. Registration constructs each one and files it
 * under its static ID; after that, callers receive only const pointers and references that stay
 * valid while the entry is kept. Edges between milestones are resolved through getMilestone, so a
 * mistyped id shows up at the first walk and not at registration.
 */
#include "progression/MilestoneRegistry.h"

#include <algorithm>

#include "core/Log.h"
#include "progression/AgricultureMilestone.h"
#include "progression/BrickByBrickMilestone.h"
#include "progression/BronzeAgeMilestone.h"
#include "progression/CarpentryMilestone.h"
#include "progression/DiggingDeeperMilestone.h"
#include "progression/DripMilestone.h"
#include "progression/ElectronicsMilestone.h"
#include "progression/FossilFuelsMilestone.h"
#include "progression/GoingNuclearMilestone.h"
#include "progression/HydraulicsMilestone.h"
#include "progression/IndustrialRevolutionMilestone.h"
#include "progression/JoinMilestone.h"
#include "progression/MetalWorkingMilestone.h"
#include "progression/NavigationMilestone.h"
#include "progression/StoneAgeMilestone.h"

MilestoneRegistry milestoneRegistry;

// The calls may stand in any order, because constructors store prerequisite ids without looking
// them up. A new milestone needs a line here, or edges to it end the process.
void MilestoneRegistry::registerAllMilestones() {
    registerMilestone<AgricultureMilestone>();
    registerMilestone<StoneAgeMilestone>();
    registerMilestone<CarpentryMilestone>();
    registerMilestone<BronzeAgeMilestone>();
    registerMilestone<NavigationMilestone>();
    registerMilestone<MetalWorkingMilestone>();
    registerMilestone<BrickByBrickMilestone>();
    registerMilestone<ElectronicsMilestone>();
    registerMilestone<HydraulicsMilestone>();
    registerMilestone<FossilFuelsMilestone>();
    registerMilestone<DripMilestone>();
    registerMilestone<DiggingDeeperMilestone>();
    registerMilestone<IndustrialRevolutionMilestone>();
    registerMilestone<GoingNuclearMilestone>();
    registerMilestone<JoinMilestone>();
}

const Milestone* MilestoneRegistry::findMilestone(const std::string& id) const {
    auto found = milestones.find(id);
    return found == milestones.end() ? nullptr : found->second.get();
}

const Milestone& MilestoneRegistry::getMilestone(const std::string& id) const {
    const Milestone* milestone = findMilestone(id);
    if (!milestone) crash(formatString("Sanity check failed: no milestone '$+'", Log::sanitize(id)));
    return *milestone;
}

// Sorting is needed because the map has no fixed order. The join milestone is included, and its
// empty title puts it ahead of titled ones.
void MilestoneRegistry::getSortedMilestoneList(std::vector<const Milestone*>& out) const {
    for (const auto& [id, milestone] : milestones) out.push_back(milestone.get());
    std::sort(out.begin(), out.end(), [](const Milestone* a, const Milestone* b) { return a->title < b->title; });
}

// The range test must come before the shift, which is undefined for a negative count or one of 64
// and more. With the join mask 31, index 4 yields true and index 5 false.
bool MilestoneRegistry::isDeclared(const std::string& id, int index) const {
    const Milestone* milestone = findMilestone(id);
    return milestone && index >= 0 && index < 64 && (milestone->achievementMask >> index & 1);
}
