#pragma once
// What one machine side sees of its pipe network: the machines at the other
// ends, nearest first, each with the face it turns to the network.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Side.h"

class Machine;

class FluidLink {
public:
    struct Endpoint {
        std::weak_ptr<Machine> machine;
        Side side{0};
    };

    FluidLink() = default;
    explicit FluidLink(std::vector<Endpoint> endpoints) : endpoints(std::move(endpoints)) {}

    // The link in front of the machine's side; the empty link when none.
    static std::shared_ptr<FluidLink> get(Machine& machine, Side side);
    // The first endpoint's default fluid.
    std::optional<std::string> getDefaultFluid() const;
    // Fluid taken from, or delivered to, the endpoints in order.
    int pullFluid(const std::string& fluid, int amount);
    int pushFluid(const std::string& fluid, int amount);
    const std::vector<Endpoint>& getEndpoints() const { return endpoints; }

    static const std::shared_ptr<FluidLink> dummyLink;

private:
    std::vector<Endpoint> endpoints;
};
