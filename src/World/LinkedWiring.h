#pragma once
// What the three wiring kinds share: the links they build, one per port of
// the root's list, whenever the root's connections change (or lazily, on the
// first request after loading), and the lookup of a port's link. A link is
// made from the list as it stood then, when its port is first asked for.
#include <algorithm>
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
        if (found == linkIndex.end()) return Link::dummyLink;
        std::shared_ptr<Link>& link = links[found->second];
        if (!link) link = std::make_shared<Link>(world, built->ports, found->second, built->targets);
        return link;
    }
    bool areLinksValid() const { return linksValid; }
    // Links built since the list they come from was last taken.
    size_t getLinksMade() const {
        return static_cast<size_t>(std::count_if(links.begin(), links.end(), [](const auto& link) { return link != nullptr; }));
    }

private:
    static void countBuild() { linkBuilds.fetch_add(1, std::memory_order_relaxed); }

    // The list as it stood and what each of its ports offers as a target,
    // resolved then; each port's link is made from them when first asked.
    // A port without connections links what stands in its own cell then,
    // so its link is made at once.
    struct Built {
        PortList ports;
        typename Link::Targets targets;
    };

    void updateFrom(LocalWorld& world, const std::shared_ptr<WorldGridNode>&, const PortList& list) {
        countBuild();
        linksValid = true;
        auto next = std::make_shared<Built>();
        next->ports = list;
        next->targets = Link::resolveTargets(world, list);
        // The old links go once the new ones stand, so that their memory is
        // not handed back and asked for again on every rebuild.
        std::vector<std::shared_ptr<Link>> rebuilt(list.size());
        for (uint64_t k = 0; k < list.size(); ++k)
            if (list[k].connections.empty()) rebuilt[k] = std::make_shared<Link>(world, next->ports, k, next->targets);
        links.swap(rebuilt);
        built = std::move(next);
        linkIndex = indexPorts(list);
    }

    std::shared_ptr<const Built> built;
    static inline std::atomic<uint64_t> linkBuilds{0};
    std::vector<std::shared_ptr<Link>> links;
    bool linksValid = false;
    // The first link of every port cell and side.
    PortIndex linkIndex;
};
