#pragma once
// What the three wiring kinds share: the links they build, one per port of
// the root's list, whenever the root's connections change (or lazily, on the
// first request after loading), and the lookup of a port's link.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "World/Wiring.h"

class LocalWorld;

template <typename Link>
class LinkedWiring : public Wiring {
public:
    LinkedWiring(const uint8_t* data, size_t length) : Wiring(data, length) { countBuild(); }
    LinkedWiring() { countBuild(); }

    // Moves whenever any wiring of this kind, in any world, is made or builds
    // its links: a link a machine keeps stays the one getLink would give
    // while this count stands.
    static uint64_t getLinkBuilds() { return linkBuilds.load(std::memory_order_relaxed); }

    void onMachinePortsChanged(LocalWorld& world, std::shared_ptr<WorldGridNode> node, const PortList& list) override {
        updateFrom(world, std::move(node), list);
    }

    // The link of the root port with that cell and face, or the kind's
    // empty link; called on the root's component.
    std::shared_ptr<Link> getLink(LocalWorld& world, const Position& cell, Side side) {
        if (!linksValid) updateFrom(world, rootOf(world), ports);
        auto found = linkIndex.find(PortKey{glm::ivec3(cell.x, cell.y, cell.z), side.asNumber()});
        return found == linkIndex.end() ? Link::dummyLink : links[found->second];
    }
    const std::vector<std::shared_ptr<Link>>& getLinks() const { return links; }
    bool areLinksValid() const { return linksValid; }

private:
    static void countBuild() { linkBuilds.fetch_add(1, std::memory_order_relaxed); }

    void updateFrom(LocalWorld& world, const std::shared_ptr<WorldGridNode>&, const PortList& list) {
        countBuild();
        linksValid = true;
        // The old links go once the new ones stand, so that their memory is
        // not handed back and asked for again on every rebuild.
        std::vector<std::shared_ptr<Link>> rebuilt;
        rebuilt.reserve(list.size());
        typename Link::Targets targets = Link::resolveTargets(world, list);
        for (uint64_t k = 0; k < list.size(); ++k) rebuilt.push_back(std::make_shared<Link>(world, list, k, targets));
        links.swap(rebuilt);
        linkIndex = indexPorts(list);
    }

    static inline std::atomic<uint64_t> linkBuilds{0};
    std::vector<std::shared_ptr<Link>> links;
    bool linksValid = false;
    // The first link of every port cell and side.
    PortIndex linkIndex;
};
