#pragma once
// State that belongs to a region of the world grid rather than to a block or
// a machine: every grid node of a local world owns one component of each
// registered kind, loaded from the store when the node is made, updated each
// step and written back when it changed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LocalWorld;
class WorldGridNode;

class WorldComponent {
public:
    WorldComponent() = default;
    virtual ~WorldComponent();
    WorldComponent(const WorldComponent&) = delete;
    WorldComponent& operator=(const WorldComponent&) = delete;

    // One step of the local world; true when the stored state changed and
    // must be written.
    virtual bool update(LocalWorld& world, std::shared_ptr<WorldGridNode> node);
    // Appends the stored state.
    virtual void serializeState(std::vector<uint8_t>& out);
    // Writes a diagnostic dump.
    virtual void dump(std::shared_ptr<WorldGridNode> node);

    // The store entry holding the state and the kind's registry index, both
    // set by the loader.
    const std::string& getFileName() const { return fileName; }
    int getComponentIndex() const { return componentIndex; }
    // Why the stored state did not read; empty when it did or there was none.
    const std::string& getLoadError() const { return loadError; }

protected:
    // For a kind's constructor whose stored bytes do not read: the component
    // keeps its empty state and the loader reports the reason.
    void markDamaged(std::string reason) { loadError = std::move(reason); }

private:
    friend class WorldComponentRegistry;

    std::string fileName;
    int componentIndex = -1;
    std::string loadError;
};
