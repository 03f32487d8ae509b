#pragma once
// The built-in fluids, one shared object per kind, by content identifier.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "content/Fluid.h"

class FluidRegistry {
public:
    void registerAllFluids();
    void shutdown();

    // The fluid of that name, or null.
    Fluid* getFluidByName(const std::string& name) const;
    // In the table's (hash) order.
    void forEachFluid(const std::function<void(Fluid*)>& f) const;
    size_t getTotalFluids() const { return fluids.size(); }
    size_t getFluidCount() const { return getTotalFluids(); }

    // Stores a new fluid under its name, replacing any of that name.
    template <typename F, typename... Args>
    F& registerFluid(const std::string& name, Args&&... args) {
        auto fluid = std::make_unique<F>(name, std::forward<Args>(args)...);
        F& result = *fluid;
        fluids[name] = std::move(fluid);
        return result;
    }

private:
    std::unordered_map<std::string, std::unique_ptr<Fluid>> fluids;
};

extern FluidRegistry fluidRegistry;
