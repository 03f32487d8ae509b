#pragma once
// What one machine side sees of its electric network: the machines at the
// other ends, nearest first, each with the face it turns to the network.
#include <memory>
#include <vector>
#include <glm/vec3.hpp>

#include "core/Side.h"

class Machine;

class ElectricLink {
public:
    struct Endpoint {
        std::weak_ptr<Machine> machine;
        Side side{0};
    };

    ElectricLink() = default;
    explicit ElectricLink(std::vector<Endpoint> endpoints) : endpoints(std::move(endpoints)) {}

    // The link in front of the machine's side; the empty link when none.
    static std::shared_ptr<ElectricLink> get(Machine& machine, Side side);
    // Energy drawn from the endpoints in order, at most `amount`.
    int drainEnergy(int amount);
    const std::vector<Endpoint>& getEndpoints() const { return endpoints; }

    // Moves nothing.
    static const std::shared_ptr<ElectricLink> dummyLink;

private:
    std::vector<Endpoint> endpoints;
};
